#include "ixo_neighbour_services.h"

#include "ixo_fonts.h"
#include "ixo_hit_rect_automation.h"
#include "ixo_menu.h"
#include "ixo_modal_loop.h"
#include "ixo_themed_menu.h"

namespace ixo_client {

IxoBuiltInWindowToolkit::IxoBuiltInWindowToolkit() {
  InstallHitRectAutomation();
  InstallWindowReveal();
}

void IxoBuiltInWindowToolkit::SetModalFramework(ixo_framework::IxoFramework* framework) {
  ixo_client::SetModalFramework(framework);
}

void IxoBuiltInWindowToolkit::AddPrivateFonts() { ixo_client::AddPrivateFonts(); }

void IxoBuiltInWindowToolkit::SetMenuAppearance(bool dark) { SetMenuDarkMode(dark); }

}  // namespace ixo_client
