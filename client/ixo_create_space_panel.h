// IxoCreateSpacePanel: the create-Space form (name, profile, icon or emoji,
// colour, create and cancel) as one painted child window with a native name
// field, hosted inline over a shell window's sidebar or by a flyout, a
// standalone window or the library. It never creates the Space: it hands a
// NewSpaceRequest to its host, or inline to its shell window. UI thread only;
// owned by its host; a failed window creation leaves it invisible and inert.
#pragma once

#include "ixo_create_space_access.h"
#include "ixo_layer_window.h"
#include "ixo_new_space_request.h"
#include "ixo_space_theme.h"
#include "ixo_theme.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ixo_client {

class IxoAppearanceSource;
class IxoNewSpaceThemeEditors;
class IxoPopover;
class IxoSpacesHost;

// The shell window as the create-Space surfaces see it.
class IxoCreateSpaceShell {
 public:
  virtual HWND ShellHwnd() = 0;
  virtual int64_t ShellId() = 0;
  virtual std::string CreateSpaceCurrentSpaceId() = 0;
  virtual IxoPalette CurrentPalette() = 0;
  virtual bool HasTranslucentBackdrop() = 0;
  // Either may be null.
  virtual IxoSpacesHost* SpacesHost() = 0;
  virtual IxoAppearanceSource* AppearanceSource() = 0;
  // Null when the window cannot edit colours of new Spaces.
  virtual IxoNewSpaceThemeEditors* NewSpaceThemeEditors() = 0;
  // Asks for a profile; the window later selects it in its open forms.
  virtual void CreateProfile(const std::string& nameUtf8) = 0;
  // The inline panel's results and previews.
  virtual void SubmitCreateSpace(const NewSpaceRequest& request) = 0;
  virtual void CancelCreateSpace() = 0;
  virtual void PreviewCreateSpaceTheme(const std::string& themeId, int32_t saturation) = 0;
  virtual void PreviewCreateSpacePalette(const std::string& themeId, const SpaceTheme& theme) = 0;
  virtual void PreviewCreateSpaceIcon(const std::string& iconRef) = 0;

 protected:
  ~IxoCreateSpaceShell() = default;
};

// The container of a hosted panel; slots in this order.
class IxoCreateSpaceHost {
 public:
  virtual void Submit(const NewSpaceRequest& request) = 0;
  virtual void Cancel() = 0;
  virtual COLORREF BackgroundColor() = 0;
  virtual void PreviewTheme(const std::string& themeId, const SpaceTheme* customOrNull,
                            int32_t saturation) = 0;
  virtual bool CardStyle(COLORREF* outer, int32_t* radius) = 0;
  // Draws the edge of the window the panel fills, when that window needs
  // one drawn; the panel covers the whole client area of its host.
  virtual void FrameEdge(HDC dc, const RECT& client) = 0;

 protected:
  ~IxoCreateSpaceHost() = default;
};

struct PickerItem {
  std::wstring label;
  std::string value;
};
// Every glyph, then every emoji of the catalogue; built once.
const std::vector<PickerItem>& IconPickerItems();
const std::vector<PickerItem>& EmojiPickerItems();

class IxoCreateSpacePanel final : public IxoLayerWindow, public IxoCreateSpacePanelAccess {
 public:
  struct ProfileChoice {
    std::string id;
    std::wstring label;
  };

  struct Geometry {
    int cardLeft = 0, cardTop = 0, cardRight = 0, cardBottom = 0;
    RECT title{}, subtitle{}, nameBox{}, profileRow{}, profileChip{}, pickerBox{}, tabStrip{},
        iconTab{}, emojiTab{}, gridArea{}, colorRow{}, createButton{}, cancel{};
    int contentHeight = 0;
    int gridColumns = 1;
    int gridStep = 0;
    int gridContentHeight = 0;
  };

  enum Part : int {
    kPartNone = 0,
    kPartProfileChip = 1,
    kPartIconTab = 2,
    kPartEmojiTab = 3,
    kPartGrid = 4,
    kPartColorRow = 5,
    kPartCreate = 6,
    kPartCancel = 7,
  };

  // Nothing owned; `parent` null means the shell's window; `host` null inline.
  IxoCreateSpacePanel(IxoCreateSpaceShell* shell, HWND parent, IxoCreateSpaceHost* host);
  ~IxoCreateSpacePanel() override;

  void Create();
  void Show(const RECT& bounds, const std::string& profileId, const std::string& currentThemeId,
            int32_t saturation) override;
  void SetBounds(const RECT& bounds) override;
  int PreferredHeight();
  void Hide(bool animate) override;
  void FocusNameField() override;
  void SelectProfile(const std::string& profileId) override;
  void RefreshColors() override;

  void ComputeGeometry(Geometry* out);
  int HitTestPart(const Geometry& g, POINT p, int* itemIndex) const;
  void Submit();
  void OpenProfileMenu(const Geometry& g);
  void SelectPickerItem(int index);

  // IxoWindow.
  void Paint(HDC dc, const RECT& dirty) override;
  bool KeepsPaintAlpha() const override;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;
  void OnSize(int width, int height) override;
  void OnDpiChanged(int oldDpi) override;
  void ResolvePalette(IxoPalette* out) override;
  void OnLButtonDown(int hitIndex, POINT point) override;
  void OnMouseWheel(int delta, POINT point) override;
  bool OnKeyDown(UINT virtualKey) override;
  bool InvokeHitRect(int index) override;

  HWND name_field() const { return nameField_; }
  const std::string& icon() const { return icon_; }
  const std::string& theme_id() const { return themeId_; }
  const std::string& selected_profile_id() const { return selectedProfileId_; }
  const std::vector<ProfileChoice>& profiles() const { return profiles_; }
  int picker_tab() const { return pickerTab_; }
  int grid_scroll() const { return gridScroll_; }
  int page_scroll() const { return pageScroll_; }
  int hover_part() const { return hoverPart_; }
  bool theme_editor_open() const { return themeEditor_ != nullptr; }
  bool has_custom_theme() const { return hasCustomTheme_; }
  // The request Submit would hand on now; false without a shell or Spaces host.
  bool BuildRequest(NewSpaceRequest* out);

 private:
  static LRESULT CALLBACK NameFieldProc(HWND hwnd, UINT message, WPARAM wParam,
                                        LPARAM lParam) noexcept;
  LRESULT HandleNameField(UINT message, WPARAM wParam, LPARAM lParam);
  void ReloadProfiles();
  void LayoutNameField();
  void RepaintAll();
  void CancelForm();
  void OpenColorEditor(const Geometry& g);
  void DismissThemeEditor();
  const std::vector<PickerItem>& ActiveItems() const;
  std::wstring SelectedProfileLabel() const;
  bool IsHostedOrTranslucent();
  COLORREF BaseColor();
  COLORREF FieldFill();
  void PaintContent(HDC dc);
  void PaintPickerGrid(HDC dc, const Geometry& g, COLORREF text);
  LRESULT PaintNameField(bool hosted);

  IxoCreateSpaceShell* shell_;  // Not owned; may be null.
  HWND parent_;
  IxoCreateSpaceHost* host_;  // Not owned; may be null.

  HWND nameField_ = nullptr;
  WNDPROC nameFieldPrevProc_ = nullptr;
  HBRUSH nameFieldBrush_ = nullptr;
  COLORREF nameFieldBrushColor_ = 0;
  DibCanvas panelCanvas_;
  DibCanvas* nameFieldCanvas_ = nullptr;
  std::vector<ProfileChoice> profiles_;
  std::string selectedProfileId_;
  std::string icon_;
  std::string themeId_;
  std::string afterSpaceId_;
  int32_t saturation_ = 50;
  SpaceTheme customTheme_;
  bool hasCustomTheme_ = false;
  IxoPopover* themeEditor_ = nullptr;  // Owns itself.
  int pickerTab_ = 0;
  int gridScroll_ = 0;
  int pageScroll_ = 0;
  int hoverPart_ = 0;
  int hoverIndex_ = -1;
  bool trackingLeave_ = false;
};

}  // namespace ixo_client
