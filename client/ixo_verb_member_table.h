// Puts the member handlers of one verb set behind their registry records; the
// set lives as long as the handlers the dispatcher keeps. UI thread.
#pragma once

#include <initializer_list>
#include <memory>
#include <utility>

#include "ixo_verb_registry.h"

namespace ixo_client {

template <typename Set>
struct IxoVerbMember {
  const char* name;
  IxoVerbResult (Set::*handler)(const IxoVerbContext&);
};

template <typename Set>
void RegisterVerbMembers(IxoControlDispatcher& dispatcher, std::shared_ptr<Set> set,
                         std::initializer_list<IxoVerbMember<Set>> members) {
  for (const IxoVerbMember<Set>& member : members) {
    (void)RegisterRegistryVerb(dispatcher, member.name,
                               [set, handler = member.handler](const IxoVerbContext& c) {
                                 return ((*set).*handler)(c);
                               });
  }
}

}  // namespace ixo_client
