// Every mutating call of the JSON value API with an argument that lives inside
// the value being changed: a member, a grandchild, a sibling, an element, the
// bytes of a member's key or string. The result must be what a separate copy
// of the argument would give, and no block the result still uses may have
// gone back to the member pool (the test programs' checked pool ends the
// process on a write to a freed block or a block freed twice).
#include "ixo_json_reader.h"
#include "ixo_json_value.h"
#include "ixo_json_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace base::internal {
// ChurnMemberPool calls the pool directly through these two declarations, so they have to match
// the pool's own definitions. A changed parameter list would show up when linking, while a changed
// return type may not.
void* AllocateMemberBlock();
void FreeMemberBlock(void* block) noexcept;
}  // namespace base::internal

namespace ixo_client {
namespace {

using base::DictValue;
using base::ListValue;
using base::Value;

// Strings over 15 bytes live on the heap, shorter ones inside their value;
// short lists share the member blocks, longer ones do not.
constexpr char kDocument[] = R"({
  "a": {"b": {"c": "c-a-string-past-sso", "d": [1, "d-a-string-past-sso"]},
        "e": "e-a-string-past-sso"},
  "l": [{"x": "x-a-string-past-sso"}, ["y-a-string-past-sso", "z"]],
  "s": "s-a-string-past-sso",
  "self-named-key-past-sso": "self-named-key-past-sso",
  "short": "sso"
})";

// Comparing written text covers the whole tree at once, nested members included. A failed write is
// only recorded, so the caller goes on with whatever text was produced.
std::string Text(const Value& value) {
  std::string text;
  EXPECT_TRUE(WriteJson(value, &text));
  return text;
}

// Sends the expected JSON through the same parser and writer as the result, so line breaks and
// indentation in the raw literals do not count in the comparison. A literal that does not parse is
// reported with its text and yields an empty string, which avoids reading an empty optional.
std::string Normalised(const char* json) {
  std::optional<Value> parsed = ParseJson(json, 0, kJsonDepthLimit);
  EXPECT_TRUE(parsed.has_value()) << json;
  return parsed ? Text(*parsed) : std::string();
}

// Every block freed so far leaves the quarantine (its poison is checked),
// then the free list hands it out again and it is overwritten: a value still
// reading such a block shows other bytes.
void ChurnMemberPool() {
  // The vector keeps a whole round of blocks allocated at the same time. Freeing each one straight
  // away could let the pool hand out the same few blocks again and again, and older freed blocks
  // would never be reached.
  std::vector<void*> blocks(20000);
  // The first round's frees push earlier blocks out of quarantine, and the second round can then
  // draw those blocks and overwrite them.
  for (int round = 0; round < 2; ++round) {
    for (void*& block : blocks) {
      block = base::internal::AllocateMemberBlock();
      std::memset(block, 0x5A, base::internal::kMemberBlockSize);
    }
    // Each block goes back before the next round, so the churn itself leaves nothing allocated
    // between cases.
    for (void* block : blocks) base::internal::FreeMemberBlock(block);
  }
}

// One change and the JSON it must lead to. The two pointers are not owned: they refer to literals
// or to arrays that outlive the RunCases call using them.
struct AliasCase {
  const char* what;
  // Takes the root by mutable reference, so a change may replace the whole document as well as
  // edit inside it. A std::function is needed because some changes are closures with captured
  // state, such as those built by repeat.
  std::function<void(Value& doc)> change;
  const char* expected;
};

// Gives each case a freshly parsed document, so no case sees what an earlier one left behind. The
// order of the checks matters: text right after the change, text after the pool has been churned,
// a clone, then destruction of both values.
void RunCases(const char* start, const std::vector<AliasCase>& cases) {
  for (const AliasCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<Value> doc = ParseJson(start, 0, kJsonDepthLimit);
    // A failed assertion returns from this function only. The remaining cases of this call are
    // skipped, but the calling test continues, for example with a second RunCases call.
    ASSERT_TRUE(doc.has_value());
    c.change(*doc);
    const std::string expected = Normalised(c.expected);
    // This comparison finds a wrong result. The same comparison after the churn finds a result
    // that was right only because freed blocks still held their old bytes.
    EXPECT_EQ(Text(*doc), expected);
    ChurnMemberPool();
    EXPECT_EQ(Text(*doc), expected) << "the result shares blocks the pool handed out again";
    // Cloning after the churn makes the copy walk the changed tree node by node. Both values sit
    // in an optional so that they can be destroyed at a chosen point, before the last churn.
    std::optional<Value> copy = doc->Clone();
    EXPECT_EQ(Text(*copy), expected);
    // The original goes first while the copy is still alive. If the two shared a block, the reset
    // of the copy would free it a second time.
    doc.reset();  // a block freed twice ends the process here
    copy.reset();
    // Pushes the blocks just freed by the two resets through the quarantine as well, so a write to
    // them during destruction is noticed within this case.
    ChurnMemberPool();
  }
}

// Returns a reference into the document, so edits through it change the document itself. It is
// meant for a root that is still an object; the changes call it before they turn the root into a
// string or a list.
DictValue& Root(Value& doc) { return doc.GetDict(); }

// Where the source lies inside the target, dropping the target's old content first would destroy
// the source too. The assignment has to lift the source out, and only then release the rest.
// Assigning member "a" to the root, for instance, leaves just "b" and "e" at the top, while "l",
// "s" and the others are gone.
TEST(IxoJsonValueAliasTest, AssigningADescendantToItsOwnAncestorKeepsTheDescendant) {
  RunCases(kDocument, {
      {"a value takes its own member",
       [](Value& doc) { doc = std::move(*Root(doc).Find("a")); },
       R"({"b": {"c": "c-a-string-past-sso", "d": [1, "d-a-string-past-sso"]},
           "e": "e-a-string-past-sso"})"},
      {"a value takes a string three levels down",
       [](Value& doc) { doc = std::move(*Root(doc).FindByDottedPath("a.b.c")); },
       R"("c-a-string-past-sso")"},
      {"a value takes an element of its list",
       [](Value& doc) { doc = std::move((*Root(doc).FindList("l"))[1]); },
       R"(["y-a-string-past-sso", "z"])"},
      {"a value takes itself",
       [](Value& doc) {
         // A second name for the same object, since compilers can warn about a self-move written
         // out directly. The document must come through whole, not emptied as a moved-from value
         // would be.
         Value& same = doc;
         doc = std::move(same);
       },
       kDocument},
      {"a value takes its own clone", [](Value& doc) { doc = doc.Clone(); }, kDocument},
      {"an object takes its member object",
       [](Value& doc) { Root(doc) = std::move(*Root(doc).FindDict("a")); },
       R"({"b": {"c": "c-a-string-past-sso", "d": [1, "d-a-string-past-sso"]},
           "e": "e-a-string-past-sso"})"},
      {"an object takes a grandchild object",
       [](Value& doc) { Root(doc) = std::move(*Root(doc).FindDictByDottedPath("a.b")); },
       R"({"c": "c-a-string-past-sso", "d": [1, "d-a-string-past-sso"]})"},
      {"an object takes a member's dictionary through TakeDict",
       [](Value& doc) { Root(doc) = Root(doc).Find("a")->TakeDict(); },
       R"({"b": {"c": "c-a-string-past-sso", "d": [1, "d-a-string-past-sso"]},
           "e": "e-a-string-past-sso"})"},
      {"a list takes its element list",
       [](Value& doc) {
         ListValue& list = *Root(doc).FindList("l");
         // The right side is only a reference into the list's own second element; nothing has
         // moved when the assignment starts. The object at index 0 is dropped, and "l" ends as the
         // two strings that were nested in it.
         list = std::move(list[1].GetList());
       },
       R"({"a": {"b": {"c": "c-a-string-past-sso", "d": [1, "d-a-string-past-sso"]},
                 "e": "e-a-string-past-sso"},
           "l": ["y-a-string-past-sso", "z"], "s": "s-a-string-past-sso",
           "self-named-key-past-sso": "self-named-key-past-sso", "short": "sso"})"},
  });
}

// What remains of the source depends on where it lives. A sibling stays in the object as an
// emptied container, so moving "a" into "s" leaves "a": {}. A source inside the member being
// replaced disappears with the old value, so it has to be taken out before that value is released.
TEST(IxoJsonValueAliasTest, SetWithAValueFromTheSameObjectStoresACopyOfIt) {
  // In the last case the clone is complete before Set changes "a". The copy stored under "e"
  // therefore still holds the old string at its own "a.e", and the nesting ends there.
  RunCases(kDocument, {
      {"over a member, from inside its own payload",
       [](Value& doc) { Root(doc).Set("a", std::move(*Root(doc).FindByDottedPath("a.b.d"))); },
       R"({"a": [1, "d-a-string-past-sso"],
           "l": [{"x": "x-a-string-past-sso"}, ["y-a-string-past-sso", "z"]],
           "s": "s-a-string-past-sso",
           "self-named-key-past-sso": "self-named-key-past-sso", "short": "sso"})"},
      {"over a member, an object from two levels inside it",
       [](Value& doc) { Root(doc).Set("a", std::move(*Root(doc).FindDictByDottedPath("a.b"))); },
       R"({"a": {"c": "c-a-string-past-sso", "d": [1, "d-a-string-past-sso"]},
           "l": [{"x": "x-a-string-past-sso"}, ["y-a-string-past-sso", "z"]],
           "s": "s-a-string-past-sso",
           "self-named-key-past-sso": "self-named-key-past-sso", "short": "sso"})"},
      {"over a member, its own object",
       [](Value& doc) { Root(doc).Set("a", std::move(*Root(doc).FindDict("a"))); }, kDocument},
      {"over a member, its own value",
       [](Value& doc) { Root(doc).Set("a", std::move(*Root(doc).Find("a"))); }, kDocument},
      {"over a member, a sibling object",
       [](Value& doc) { Root(doc).Set("s", std::move(*Root(doc).FindDict("a"))); },
       R"({"a": {}, "l": [{"x": "x-a-string-past-sso"}, ["y-a-string-past-sso", "z"]],
           "s": {"b": {"c": "c-a-string-past-sso", "d": [1, "d-a-string-past-sso"]},
                 "e": "e-a-string-past-sso"},
           "self-named-key-past-sso": "self-named-key-past-sso", "short": "sso"})"},
      {"over a list member, a list element of it",
       [](Value& doc) {
         // Set receives a reference into the very list it is about to replace, because std::move
         // moves nothing by itself.
         Root(doc).Set("l", std::move((*Root(doc).FindList("l"))[1].GetList()));
       },
       R"({"a": {"b": {"c": "c-a-string-past-sso", "d": [1, "d-a-string-past-sso"]},
                 "e": "e-a-string-past-sso"},
           "l": ["y-a-string-past-sso", "z"], "s": "s-a-string-past-sso",
           "self-named-key-past-sso": "self-named-key-past-sso", "short": "sso"})"},
      {"a new first key, a sibling object (the tree rebalances)",
       [](Value& doc) {
         // Four insertions put new nodes in front of "a" while the source sits deeper in the same
         // tree. The first pass carries the content of "a.b" to "0"; the later passes find "a.b"
         // still present but empty, so "1", "2" and "3" become {}.
         for (const char* key : {"0", "1", "2", "3"}) {
           Root(doc).Set(key, std::move(*Root(doc).FindDictByDottedPath("a.b")));
         }
       },
       R"({"0": {"c": "c-a-string-past-sso", "d": [1, "d-a-string-past-sso"]},
           "1": {}, "2": {}, "3": {},
           "a": {"b": {}, "e": "e-a-string-past-sso"},
           "l": [{"x": "x-a-string-past-sso"}, ["y-a-string-past-sso", "z"]],
           "s": "s-a-string-past-sso",
           "self-named-key-past-sso": "self-named-key-past-sso", "short": "sso"})"},
      {"a new last key, a sibling list",
       [](Value& doc) { Root(doc).Set("zz", std::move(*Root(doc).FindList("l"))); },
       R"({"a": {"b": {"c": "c-a-string-past-sso", "d": [1, "d-a-string-past-sso"]},
                 "e": "e-a-string-past-sso"},
           "l": [], "s": "s-a-string-past-sso",
           "self-named-key-past-sso": "self-named-key-past-sso", "short": "sso",
           "zz": [{"x": "x-a-string-past-sso"}, ["y-a-string-past-sso", "z"]]})"},
      {"the object's own clone under a member",
       [](Value& doc) { Root(doc).FindDict("a")->Set("e", Root(doc).Clone()); },
       R"({"a": {"b": {"c": "c-a-string-past-sso", "d": [1, "d-a-string-past-sso"]},
                 "e": {"a": {"b": {"c": "c-a-string-past-sso",
                                   "d": [1, "d-a-string-past-sso"]},
                             "e": "e-a-string-past-sso"},
                       "l": [{"x": "x-a-string-past-sso"}, ["y-a-string-past-sso", "z"]],
                       "s": "s-a-string-past-sso",
                       "self-named-key-past-sso": "self-named-key-past-sso",
                       "short": "sso"}},
           "l": [{"x": "x-a-string-past-sso"}, ["y-a-string-past-sso", "z"]],
           "s": "s-a-string-past-sso",
           "self-named-key-past-sso": "self-named-key-past-sso", "short": "sso"})"},
  });
}

// The text passed in belongs to the object being changed, so Set must have its own copy before it
// lets go of the old value. This holds for short strings too: their bytes sit inside the value,
// and overwriting the value destroys them without any heap block being freed.
TEST(IxoJsonValueAliasTest, SetWithTextFromTheSameObjectStoresThatText) {
  const char* unchanged = kDocument;
  // In the two Remove cases the key dies with the entry: once it is the stored key itself, "a",
  // and once the string held as the entry's value. The key may not be read after the entry is
  // gone.
  RunCases(kDocument, {
      {"a member's own string as const std::string&",
       [](Value& doc) { Root(doc).Set("s", *Root(doc).FindString("s")); }, unchanged},
      {"a member's own string as string_view",
       [](Value& doc) { Root(doc).Set("s", std::string_view(*Root(doc).FindString("s"))); },
       unchanged},
      {"a member's own string's bytes as const char*",
       [](Value& doc) { Root(doc).Set("s", Root(doc).FindString("s")->c_str()); }, unchanged},
      {"a member's own short string's bytes as const char*",
       [](Value& doc) { Root(doc).Set("short", Root(doc).FindString("short")->c_str()); },
       unchanged},
      {"a member's own string moved into it",
       [](Value& doc) { Root(doc).Set("s", std::move(*Root(doc).FindString("s"))); }, unchanged},
      {"a string inside the object it replaces",
       [](Value& doc) { Root(doc).Set("a", *Root(doc).FindStringByDottedPath("a.e")); },
       R"({"a": "e-a-string-past-sso",
           "l": [{"x": "x-a-string-past-sso"}, ["y-a-string-past-sso", "z"]],
           "s": "s-a-string-past-sso",
           "self-named-key-past-sso": "self-named-key-past-sso", "short": "sso"})"},
      {"a string inside the object it replaces, as string_view",
       [](Value& doc) {
         // The view points at characters two objects below "a", and they go away together with the
         // old value of "a".
         Root(doc).Set("a", std::string_view(*Root(doc).FindStringByDottedPath("a.b.c")));
       },
       R"({"a": "c-a-string-past-sso",
           "l": [{"x": "x-a-string-past-sso"}, ["y-a-string-past-sso", "z"]],
           "s": "s-a-string-past-sso",
           "self-named-key-past-sso": "self-named-key-past-sso", "short": "sso"})"},
      {"a key read from the value it replaces",
       [](Value& doc) {
         // This member's string equals its own key, so the lookup lands on the entry that holds
         // the key text. Storing 7 destroys that text, and any later use of the key argument would
         // read a dead string. The entry must be replaced in place, with no second one added.
         Root(doc).Set(*Root(doc).FindString("self-named-key-past-sso"), Value(7));
       },
       R"({"a": {"b": {"c": "c-a-string-past-sso", "d": [1, "d-a-string-past-sso"]},
                 "e": "e-a-string-past-sso"},
           "l": [{"x": "x-a-string-past-sso"}, ["y-a-string-past-sso", "z"]],
           "s": "s-a-string-past-sso", "self-named-key-past-sso": 7, "short": "sso"})"},
      {"a new key read from the long string moved in",
       [](Value& doc) {
         // Key and value refer to the same string. If the value were taken before the key was
         // copied, the key would already be empty and the entry would land under "". The expected
         // result has the full text as the new key and "" left at "s".
         Root(doc).Set(*Root(doc).FindString("s"), std::move(*Root(doc).Find("s")));
       },
       R"({"a": {"b": {"c": "c-a-string-past-sso", "d": [1, "d-a-string-past-sso"]},
                 "e": "e-a-string-past-sso"},
           "l": [{"x": "x-a-string-past-sso"}, ["y-a-string-past-sso", "z"]],
           "s": "", "s-a-string-past-sso": "s-a-string-past-sso",
           "self-named-key-past-sso": "self-named-key-past-sso", "short": "sso"})"},
      {"a new key read from the short string moved in",
       [](Value& doc) {
         // Moving a short string copies its characters and clears the source in place, so a key
         // still pointing there would change although no memory was released. The result is "sso":
         // "sso", with "short" left empty.
         Root(doc).Set(*Root(doc).FindString("short"), std::move(*Root(doc).Find("short")));
       },
       R"({"a": {"b": {"c": "c-a-string-past-sso", "d": [1, "d-a-string-past-sso"]},
                 "e": "e-a-string-past-sso"},
           "l": [{"x": "x-a-string-past-sso"}, ["y-a-string-past-sso", "z"]],
           "s": "s-a-string-past-sso",
           "self-named-key-past-sso": "self-named-key-past-sso", "short": "", "sso": "sso"})"},
      {"SetOwnedKey with a member's string as key and a member as value",
       [](Value& doc) {
         // Both arguments are taken from members that stay in the object: "s" is left as "" and
         // "a" as {}, while the new entry gets the moved string as its key.
         Root(doc).SetOwnedKey(std::move(*Root(doc).FindString("s")),
                               std::move(*Root(doc).Find("a")));
       },
       R"({"a": {}, "l": [{"x": "x-a-string-past-sso"}, ["y-a-string-past-sso", "z"]],
           "s": "", "s-a-string-past-sso": {"b": {"c": "c-a-string-past-sso",
                                                 "d": [1, "d-a-string-past-sso"]},
                                           "e": "e-a-string-past-sso"},
           "self-named-key-past-sso": "self-named-key-past-sso", "short": "sso"})"},
      {"SetOwnedKey over an existing key with its own value",
       [](Value& doc) {
         // The key is an independent string here, so only the value is aliased. The entry already
         // exists, and its content must survive being moved out and stored back in the same place.
         Root(doc).SetOwnedKey(std::string("a"), std::move(*Root(doc).Find("a")));
       },
       unchanged},
      {"Remove with the key bytes of the member it removes",
       [](Value& doc) { Root(doc).Remove(std::string_view(Root(doc).begin()->first)); },
       R"({"l": [{"x": "x-a-string-past-sso"}, ["y-a-string-past-sso", "z"]],
           "s": "s-a-string-past-sso",
           "self-named-key-past-sso": "self-named-key-past-sso", "short": "sso"})"},
      {"Remove with a key held in the value it removes",
       [](Value& doc) { Root(doc).Remove(*Root(doc).FindString("self-named-key-past-sso")); },
       R"({"a": {"b": {"c": "c-a-string-past-sso", "d": [1, "d-a-string-past-sso"]},
                 "e": "e-a-string-past-sso"},
           "l": [{"x": "x-a-string-past-sso"}, ["y-a-string-past-sso", "z"]],
           "s": "s-a-string-past-sso", "short": "sso"})"},
  });
}

TEST(IxoJsonValueAliasTest, MergeOfAMemberIntoItsParentMergesACopy) {
  // The names "a" and "p" occur both in the root and in the member, so the merge has to combine
  // objects and not just add keys. In the first case "p" joins {"s": 2} with {"r": 1} into {"r":
  // 1, "s": 2}, while "n" is simply new.
  RunCases(R"({"a": {"a": {"q": "q-a-string-past-sso"}, "n": "n-a-string-past-sso",
                     "p": {"r": 1}},
               "p": {"s": 2}})",
           {
               {"a member object merged into its parent",
                [](Value& doc) { Root(doc).Merge(std::move(*Root(doc).FindDict("a"))); },
                // "a" is emptied by the move, then merged with the member's own "a".
                R"({"a": {"q": "q-a-string-past-sso"}, "n": "n-a-string-past-sso",
                    "p": {"r": 1, "s": 2}})"},
               {"a grandchild object merged into the root",
                [](Value& doc) {
                  // The root has no "r", so it is added at the top level. The source remains at
                  // "a.p" as an empty object.
                  Root(doc).Merge(std::move(*Root(doc).FindDictByDottedPath("a.p")));
                },
                R"({"a": {"a": {"q": "q-a-string-past-sso"}, "n": "n-a-string-past-sso",
                          "p": {}},
                    "p": {"s": 2}, "r": 1})"},
               {"a member object merged into its sibling",
                [](Value& doc) {
                  // Neither object contains the other here; they only share a root. "r" joins "s"
                  // in the target, and "a.p" is left empty.
                  Root(doc).FindDict("p")->Merge(std::move(*Root(doc).FindDictByDottedPath("a.p")));
                },
                R"({"a": {"a": {"q": "q-a-string-past-sso"}, "n": "n-a-string-past-sso",
                          "p": {}},
                    "p": {"r": 1, "s": 2}})"},
           });
}

// Nine appends push a two-element list through at least two reallocations,
// the first out of the member blocks.
TEST(IxoJsonValueAliasTest, AppendOfAnElementOfTheSameListAppendsACopyAcrossGrowth) {
  auto repeat = [](std::function<void(ListValue&)> append) {
    // Captures the callback by value, because the parameter of repeat is gone by the time RunCases
    // calls the returned closure.
    return [append](Value& doc) {
      // This reference stays valid across growth: the list object stays in the document and only
      // its element storage moves. References to elements do not, so each callback indexes the
      // list anew on every call.
      ListValue& list = doc.GetList();
      for (int i = 0; i < 9; ++i) append(list);
    };
  };
  constexpr char kList[] = R"(["first-string-past-sso", "second-string-past-sso"])";
  // Two original strings plus nine copies, eleven in all. The first element keeps its text because
  // these forms copy and do not move.
  constexpr char kNine[] = R"(["first-string-past-sso", "second-string-past-sso",
      "first-string-past-sso", "first-string-past-sso", "first-string-past-sso",
      "first-string-past-sso", "first-string-past-sso", "first-string-past-sso",
      "first-string-past-sso", "first-string-past-sso", "first-string-past-sso"])";
  // In the cases that move the last element, the string travels. The first append takes it from
  // index 1 to index 2 and leaves "" behind, and the next takes it from 2 to 3. After nine
  // appends, indexes 1 to 9 are empty and index 10 holds the text. If growth released the old
  // storage before taking the element, the text would be lost.
  RunCases(kList, {
      {"const std::string&", repeat([](ListValue& l) { l.Append(l[0].GetString()); }), kNine},
      {"string_view",
       repeat([](ListValue& l) { l.Append(std::string_view(l[0].GetString())); }), kNine},
      {"const char*", repeat([](ListValue& l) { l.Append(l[0].GetString().c_str()); }), kNine},
      {"the last element's string",
       repeat([](ListValue& l) { l.Append(l[l.size() - 1].GetString()); }),
       R"(["first-string-past-sso", "second-string-past-sso",
           "second-string-past-sso", "second-string-past-sso", "second-string-past-sso",
           "second-string-past-sso", "second-string-past-sso", "second-string-past-sso",
           "second-string-past-sso", "second-string-past-sso", "second-string-past-sso"])"},
      {"the last element moved",
       repeat([](ListValue& l) { l.Append(std::move(l[l.size() - 1])); }),
       R"(["first-string-past-sso", "", "", "", "", "", "", "", "", "",
           "second-string-past-sso"])"},
      {"the last element's string moved",
       repeat([](ListValue& l) { l.Append(std::move(l[l.size() - 1].GetString())); }),
       R"(["first-string-past-sso", "", "", "", "", "", "", "", "", "",
           "second-string-past-sso"])"},
  });
  constexpr char kNested[] =
      R"([{"k": "k-a-string-past-sso"}, ["l-a-string-past-sso", {"m": 1}]])";
  RunCases(kNested, {
      {"the last element's object moved",
       repeat([](ListValue& l) {
         // The pointer refers to the last element's own storage, which an append may replace, so
         // it is fetched again each round and not used after the append.
         if (base::DictValue* dict = l[l.size() - 1].GetIfDict()) {
           l.Append(std::move(*dict));
         } else {
           // Reached only in the first round, when the last element is still the nested list. It
           // moves the object from index 0 to index 2; from then on the last element is an object
           // and the other branch carries it to index 10.
           l.Append(std::move(l[0].GetDict()));
         }
       }),
       R"([{}, ["l-a-string-past-sso", {"m": 1}], {}, {}, {}, {}, {}, {}, {}, {},
           {"k": "k-a-string-past-sso"}])"},
      {"the last element's list moved",
       repeat([](ListValue& l) { l.Append(std::move(l[l.size() - 1].GetList())); }),
       R"([{"k": "k-a-string-past-sso"}, [], [], [], [], [], [], [], [], [],
           ["l-a-string-past-sso", {"m": 1}]])"},
      {"a list's own object moved out of its nested list",
       repeat([](ListValue& l) {
         // The inner list is itself an element of the list being appended to, so growth relocates
         // it while the argument still refers to something inside it. The reference is used for
         // one append only.
         ListValue& inner = l[1].GetList();
         // The first round takes {"m": 1} and leaves {} in the inner list, so the other eight
         // rounds append empty objects.
         l.Append(std::move(inner[1]));
       }),
       R"([{"k": "k-a-string-past-sso"}, ["l-a-string-past-sso", {}], {"m": 1}, {}, {}, {},
           {}, {}, {}, {}, {}])"},
  });
}

}  // namespace
}  // namespace ixo_client
