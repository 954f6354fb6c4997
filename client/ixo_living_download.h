// IxoLivingDownload: the small floating window of one download beside a
// shell window: the file's icon, name and status line, and one to three
// buttons chosen by the download's safety verdict and state; while it runs,
// its button carries a progress ring. Takes an acrylic backdrop when asked
// and Windows allows it, else paints solid. Made, placed and destroyed by
// IxoLivingDownloads. UI thread only.
#pragma once

#include "ixo_popover.h"

#include <cstdint>
#include <string>
#include <vector>

#include "ixo_download_items.h"
#include "ixo_json_value.h"
#include "ixo_layer_window.h"

namespace ixo_client {

class IxoLivingDownloads;

// Hit ids: the body, and button k from the left.
inline constexpr int kLivingDownloadBodyHitId = 1;
inline constexpr int kLivingDownloadFirstButtonHitId = 100;

struct LivingDownloadButton {
  const char* verb = "";
  wchar_t glyph = 0;  // of the icon font
  const char* tooltipKey = "";
};

// Left to right, by the safety verdict first and the state second.
std::vector<LivingDownloadButton> LivingDownloadButtons(const DownloadItem& item);

// The arc of a ring `n` pixels across and `thickness` thick, from 12 o'clock
// clockwise over `fraction` of the turn, in `colour`: n x n premultiplied
// BGRA pixels, 16 samples a pixel.
std::vector<uint32_t> ProgressRingPixels(int n, double thickness, double fraction,
                                         COLORREF colour);

// Turns painted 0x00RRGGBB pixels into the premultiplied pixels shown over
// the acrylic backdrop: the surface colour becomes its translucent overlay
// over black (`dark`) or white, everything else is laid over it.
void ComposeAcrylicPixels(uint32_t* pixels, size_t count, COLORREF surface, bool dark);

class IxoLivingDownload final : public IxoPopover {
 public:
  IxoLivingDownload(IxoLivingDownloads* controller, int32_t id);
  ~IxoLivingDownload() override;

  void Update(const DownloadItem& record, bool acrylic);
  void SetMaterial(bool acrylic);
  void Layout();
  // One {"verb","name","x","y","width","height"} per button, client pixels.
  base::ListValue ButtonsJson() const;

  int32_t id() const { return id_; }
  const DownloadItem& record() const { return record_; }
  const std::vector<LivingDownloadButton>& buttons() const { return buttons_; }
  SIZE size() const { return size_; }
  bool hovered() const { return hovered_; }
  bool acrylic() const { return acrylic_; }
  // Client rectangle of button k, empty when none.
  RECT ButtonRect(int k) const;

  // IxoWindow.
  void Paint(HDC dc, const RECT& dirty) override;
  bool KeepsPaintAlpha() const override { return acrylic_; }
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;
  void OnDpiChanged(int oldDpi) override;
  void ResolvePalette(IxoPalette* out) override;
  void OnLButtonUp(int hitIndex, POINT point) override;

 private:
  void PaintContent(HDC dc);
  void DrawProgressRing(HDC dc, const RECT& r, bool hovered);

  IxoLivingDownloads* controller_;  // Not owned; outlives this.
  int32_t id_;
  DownloadItem record_;
  std::vector<LivingDownloadButton> buttons_;
  FileIconCache icons_;
  RECT iconRect_{};
  RECT nameRect_{};
  RECT statusRect_{};
  SIZE size_{};
  bool hovered_ = false;
  bool acrylic_ = false;
  bool acrylicDark_ = false;
  DibCanvas canvas_;
  uint64_t lastClick_ = 0;
  POINT lastPoint_{};
};

}  // namespace ixo_client
