// The media card's geometry, painting, pointer input, tooltips and
// automation state, on top of the model in ixo_media_card.cc.
#include <algorithm>
#include <cmath>
#include <cwchar>

#include "ixo_builtin_icons.h"
#include "ixo_fonts.h"
#include "ixo_i18n.h"
#include "ixo_json_writer.h"
#include "ixo_media_card.h"
#include "ixo_shapes.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"
#include "ixo_text_util.h"

namespace ixo_client {
namespace {

// Computes every rectangle afresh from the band, the shown session and the volume row's state, so
// painting, hit testing, tooltips and the automation JSON agree as long as they are given the same
// band. A press is resolved to a part, which either starts a drag recorded in drag_ or goes
// straight to Activate. While a drag runs, moves feed it and hover tracking stands still; without
// one, moves update the hot part and may start the hover timer. A seek is only previewed until the
// button is released, whereas a volume drag calls SetVolume on each move.
constexpr UINT kHoverDelayMs = 120;

// Layout leaves absent parts as zero rectangles, which fail this test. That is how painting and
// hit testing skip them without separate flags.
bool Present(const RECT& r) { return r.left < r.right && r.top < r.bottom; }
// The right and bottom edges are exclusive, so parts that share an edge never both claim a point.
bool Inside(const RECT& r, POINT p) {
  return Present(r) && p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
int RoundHalfAway(double v) { return static_cast<int>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }
COLORREF Mix(COLORREF a, COLORREF b, int w) { return static_cast<COLORREF>(BlendRgb(a, b, w)); }

// Passed to DrawGlyphTile as bare ints, so the numbers are shared with it and cannot be changed
// here alone.
constexpr int kTileIdle = 0;
constexpr int kTileHovered = 1;
constexpr int kTilePressed = 2;
constexpr int kTileDisabled = 3;
constexpr int kTileActive = 4;

// DT_VCENTER needs DT_SINGLELINE to work, and DT_NOPREFIX keeps an ampersand in a title from
// becoming an underline. The old font is selected back because Paint may later delete the card's
// fonts, which must not be selected into a DC then. The text colour stays changed; Paint's
// RestoreDC undoes it.
void DrawLine(HDC dc, const RECT& rect, const std::wstring& text, HFONT font, COLORREF colour,
              UINT align) {
  HGDIOBJ previous = SelectObject(dc, font);
  SetTextColor(dc, colour);
  RECT r = rect;
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
            align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SelectObject(dc, previous);
}

base::DictValue RectDict(const RECT& r) {
  base::DictValue d;
  d.Set("left", static_cast<int>(r.left));
  d.Set("top", static_cast<int>(r.top));
  d.Set("right", static_cast<int>(r.right));
  d.Set("bottom", static_cast<int>(r.bottom));
  return d;
}

}  // namespace

// Fractions are cut off, not rounded, and negatives count as zero: 65.9 gives 1:05, 3661 gives
// 1:01:01 and -3 gives 0:00.
std::wstring MediaTimeText(double seconds) {
  if (!std::isfinite(seconds)) return L"0:00";
  // Far beyond any media length, and well inside the integer range.
  const auto s = static_cast<long long>(std::min(std::max(seconds, 0.0), 1e15));
  wchar_t buffer[32];
  if (s < 3600) {
    swprintf(buffer, 32, L"%lld:%02lld", s / 60, s % 60);
  } else {
    swprintf(buffer, 32, L"%lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
  }
  return buffer;
}

// The order of the tests decides where parts could overlap, and what is left of the card is the
// body. The stack hint's strip above the card is not a target, since points outside the card are
// rejected first.
MediaCardPart MediaCardHitTest(const MediaCardLayout& l, POINT p) {
  if (!Inside(l.card, p)) return MediaCardPart::kNone;
  // Paint draws the dismiss and picture-in-picture tiles from the same 0.95 on, so a button that
  // is not drawn yet cannot be pressed. The timeline already fades in below that value but takes
  // no input until then. Change both thresholds together, and the one in StateJson.
  if (l.expansion >= 0.95) {
    if (Inside(l.dismiss, p)) return MediaCardPart::kDismiss;
    if (Inside(l.pictureInPicture, p)) return MediaCardPart::kPictureInPicture;
    if (Inside(l.timeline, p)) return MediaCardPart::kTimeline;
  }
  if (Inside(l.sourceTab, p)) return MediaCardPart::kSourceTab;
  if (Inside(l.previous, p)) return MediaCardPart::kPrevious;
  if (Inside(l.playPause, p)) return MediaCardPart::kPlayPause;
  if (Inside(l.next, p)) return MediaCardPart::kNext;
  if (Inside(l.volume, p)) return MediaCardPart::kVolume;
  // The whole row counts as the track, so a press a little beside the bar still works; SetVolumeAt
  // clamps it to the nearest end.
  if (Inside(l.volumeRow, p)) return MediaCardPart::kVolumeTrack;
  return MediaCardPart::kBody;
}

// Each call rounds by itself, so sums are not interchangeable: at 120 dpi U(10) + U(22) is 13 + 28
// = 41, while U(32) is 40. Edges that must meet have to be built from the same terms.
int IxoMediaCard::U(int dip) const {
  const int dpi = host_.Dpi();
  return MulDiv(dip, dpi > 0 ? dpi : 96, 96);
}

// Space is handed out from the bottom up: the 32 dip control row first, then the volume row if
// open, and the remainder f goes to the title and timeline area. Parts that don't apply keep their
// zero rectangles, and without a session or with a band of at most 10 dip the whole layout stays
// empty.
MediaCardLayout IxoMediaCard::Layout(const RECT& band) const {
  MediaCardLayout l;
  if (!shown_ || band.bottom - band.top <= U(10)) return l;
  RECT card{band.left + U(8), band.top + U(8), band.right - U(8), band.bottom - U(8)};
  // While the band is still low the card keeps its full control row and stays anchored at the
  // bottom, so its top can rise above the usual margin.
  if (card.bottom - card.top < U(32)) card.top = card.bottom - U(32);
  l.card = card;
  if (candidateCount_ >= 2) {
    // Reaches from 4 dip above the card to 12 dip below its top edge. Paint draws it before the
    // card, which covers all but the upper strip.
    l.stackHint = {card.left + U(4), card.top - U(4), card.right - U(4), card.top + U(12)};
  }
  const int h = card.bottom - card.top;
  // The row grows with the height available: at 96 dpi a card 50 high gives it 18, and one 66 high
  // gives it the full 34.
  const int volRow = volumeOpen_ ? std::min(std::max(h - U(32), 0), U(34)) : 0;
  const int f = std::max(h - (U(32) + volRow), 0);
  // Zero up to 54 dip of spare height and one from 86 dip. At 96 dpi a 134 high band gives a card
  // of 118, f = 86 and expansion 1; a 48 high band gives a card of 32, f = 0 and expansion 0.
  l.expansion = std::clamp(static_cast<double>(f - U(54)) / U(32), 0.0, 1.0);
  const int top = card.top + f;
  const int mid = top + U(32) / 2;
  const int cx = (card.left + card.right) / 2;
  l.sourceTab = {card.left + U(8), mid - U(12), card.left + U(32), mid + U(12)};
  l.volume = {card.right - U(32), mid - U(12), card.right - U(8), mid + U(12)};
  l.previous = {cx - U(38), mid - U(11), cx - U(16), mid + U(11)};
  l.playPause = {cx - U(14), mid - U(14), cx + U(14), mid + U(14)};
  l.next = {cx + U(16), mid - U(11), cx + U(38), mid + U(11)};
  if (volRow > 0) {
    l.volumeRow = {card.left + U(10), top + U(32), card.right - U(10), top + U(32) + volRow};
    // Centred on the full 34 dip rather than on volRow, so the track keeps its offset from the
    // control row while the volume row opens. Paint's clip to the card hides what does not fit
    // yet.
    const int rowMid = top + U(32) + U(34) / 2;
    l.volumeTrack = {l.volumeRow.left + U(4), rowMid - U(9), l.volumeRow.right - U(4),
                     rowMid + U(9)};
  }
  if (l.expansion > 0) {
    const int y0 = card.top + U(8);
    l.dismiss = {card.right - U(10) - U(22), y0, card.right - U(10), y0 + U(22)};
    const MediaSession& s = *shown_;
    // The button needs the capability for the direction it would switch: leaving when already in
    // picture-in-picture, entering otherwise. Without it the title extends up to the dismiss
    // button.
    const bool pip = s.isPictureInPicture ? s.canExitPictureInPicture : s.canEnterPictureInPicture;
    if (pip) l.pictureInPicture = {l.dismiss.left - U(26), y0, l.dismiss.left - U(4), y0 + U(22)};
    l.title = {card.left + U(10), y0, (pip ? l.pictureInPicture.left : l.dismiss.left) - U(4),
               y0 + U(22)};
    const int y1 = y0 + U(23);
    if (!s.artist.empty()) l.artist = {card.left + U(10), y1 - U(4), card.right - U(10), y1 + U(10)};
    // Both times are required, as the bar and its two labels need a position as well as a length.
    if (s.hasDuration && s.hasCurrentTime) {
      l.timeline = {card.left + U(10), y1 + U(17), card.right - U(10), y1 + U(17) + U(18)};
      const int y2 = y1 + U(17) + U(20);
      const int lx = ((card.left + U(10)) + (card.right - U(10))) / 2;
      l.positionLabel = {card.left + U(10), y2, lx, y2 + U(13)};
      l.durationLabel = {lx, y2, card.right - U(10), y2 + U(13)};
    }
  }
  return l;
}

// The pressed look needs the pointer to be on the pressed part still; after sliding off, that part
// shows idle and the one under the pointer shows hovered.
int IxoMediaCard::TileState(MediaCardPart part) const {
  if (hotPart_ == part && pressedPart_ == part) return kTilePressed;
  return hotPart_ == part ? kTileHovered : kTileIdle;
}

// The stack hint is drawn before the clip is set because it lies partly outside the card;
// everything after the card's outline is confined to the card. SaveDC and RestoreDC bracket that
// section, so no return may be added between them.
void IxoMediaCard::Paint(HDC dc, const RECT& band, const IxoPalette& palette) {
  const MediaCardLayout l = Layout(band);
  if (!shown_ || !Present(l.card)) return;
  const int dpi = host_.Dpi() > 0 ? host_.Dpi() : 96;
  // Fonts are created on the first paint and kept until the dpi changes, when both are replaced
  // together.
  if (!titleFont_ || !artistFont_ || fontDpi_ != dpi) {
    if (titleFont_) DeleteObject(titleFont_);
    if (artistFont_) DeleteObject(artistFont_);
    titleFont_ = CreateUiFont(dpi, 12, 600);
    artistFont_ = CreateUiFont(dpi, 10, 400);
    fontDpi_ = dpi;
  }
  const MediaSession& s = *shown_;
  const bool pending = pendingTrackChange_.has_value();
  if (Present(l.stackHint)) {
    FillRoundRect(dc, &l.stackHint, U(9), Mix(palette.raised, palette.background, 166));
    StrokeRoundRect(dc, &l.stackHint, U(9), Mix(palette.border, palette.background, 166), 1);
  }
  FillRoundRect(dc, &l.card, U(9), palette.raised);
  StrokeRoundRect(dc, &l.card, U(9), palette.border, 1);
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, l.card.left, l.card.top, l.card.right, l.card.bottom);
  SetBkMode(dc, TRANSPARENT);
  if (l.expansion > 0) {
    // The weight follows the expansion, so text and bars fade with the height animation instead of
    // appearing at once.
    const int a = RoundHalfAway(l.expansion * 255);
    std::wstring title = s.title;
    // The fallback order is the session's own title, then the tab's title from the host, then a
    // translated placeholder.
    if (title.empty()) host_.TabTitle(&title, s.windowId, s.tabId);
    if (title.empty()) title = I18nString("sidebar.media.untitled");
    DrawLine(dc, l.title, title, titleFont_, Mix(palette.text, palette.raised, a),
             DT_LEFT | DT_END_ELLIPSIS);
    if (l.expansion >= 0.95) {
      if (Present(l.pictureInPicture)) {
        DrawGlyphTile(dc, l.pictureInPicture, s.isPictureInPicture ? L"\uE73F" : L"\uE8A7",
                      pending ? kTileDisabled : TileState(MediaCardPart::kPictureInPicture),
                      palette, palette.text, U(14), U(5));
      }
      DrawGlyphTile(dc, l.dismiss, L"\uE70D", TileState(MediaCardPart::kDismiss), palette,
                    palette.text, U(10), U(5));
    }
    if (!s.artist.empty()) {
      DrawLine(dc, l.artist, s.artist, artistFont_, Mix(palette.textSecondary, palette.raised, a),
               DT_LEFT | DT_END_ELLIPSIS);
    }
    if (Present(l.timeline) && s.hasDuration) {
      // A negative seekPreview_ means no seek is in progress. During one, the bar and the position
      // label follow the pointer and ignore playback.
      const double pos = seekPreview_ >= 0 ? seekPreview_ : s.EstimatedPosition(now_()).value_or(0);
      const double fr = std::clamp(pos / s.duration, 0.0, 1.0);
      const int t = U(3) < 3 ? 2 : U(3);
      const int m = (l.timeline.top + l.timeline.bottom) / 2;
      const RECT bar{l.timeline.left, m - U(3) / 2, l.timeline.right, m - U(3) / 2 + t};
      FillPill(dc, &bar, Mix(Mix(palette.textSecondary, palette.raised, 87), palette.raised, a));
      const RECT played{bar.left, bar.top, bar.left + RoundHalfAway((bar.right - bar.left) * fr),
                        bar.bottom};
      // A pill narrower than its height has no room for its round ends, so very early positions
      // show only the empty bar.
      if (played.right - played.left >= bar.bottom - bar.top) {
        FillPill(dc, &played, Mix(Mix(palette.text, palette.raised, 204), palette.raised, a));
      }
      const COLORREF labels = Mix(palette.textSecondary, palette.raised, a);
      DrawLine(dc, l.positionLabel, MediaTimeText(pos), artistFont_, labels, DT_LEFT);
      DrawLine(dc, l.durationLabel, MediaTimeText(s.duration), artistFont_, labels, DT_RIGHT);
    }
  }
  const int inset = ((l.sourceTab.right - l.sourceTab.left) - U(18)) / 2;
  const RECT square{l.sourceTab.left + inset, l.sourceTab.top + inset, l.sourceTab.right - inset,
                    l.sourceTab.bottom - inset};
  if (hotPart_ == MediaCardPart::kSourceTab) FillRoundRect(dc, &l.sourceTab, U(5), palette.pressed);
  bool favicon = false;
  if (ixo_framework::IxoFramework* engine = host_.Framework()) {
    int32_t w = 0;
    int32_t h = 0;
    const uint32_t* pixels = engine->GetTabFaviconPixels(s.windowId, s.tabId, &w, &h);
    // Each failure along the way, from no framework to pixels that cannot be drawn, ends in the
    // fallback glyph below.
    favicon = pixels && w > 0 && h > 0 && DrawPixelsScaled(dc, &square, pixels, w, h);
  }
  if (!favicon) DrawGlyph(dc, &square, L"\uE8D6", U(16), palette.textSecondary);
  // A playing session needs canPause and a paused one canPlay. A pending track change disables the
  // transport, volume and picture-in-picture tiles, but not dismiss or the source tab.
  const bool canToggle = !pending && (s.playing ? s.canPause : s.canPlay);
  DrawGlyphTile(dc, l.previous, L"\uE892",
                s.canPreviousTrack && !pending ? TileState(MediaCardPart::kPrevious) : kTileDisabled,
                palette, palette.text, U(12), U(5));
  DrawGlyphTile(dc, l.playPause, s.playing ? L"\uE769" : L"\uE768",
                canToggle ? TileState(MediaCardPart::kPlayPause) : kTileDisabled, palette,
                palette.text, U(17), U(5));
  DrawGlyphTile(dc, l.next, L"\uE893",
                s.canNextTrack && !pending ? TileState(MediaCardPart::kNext) : kTileDisabled,
                palette, palette.text, U(12), U(5));
  DrawGlyphTile(dc, l.volume, s.muted ? L"\uE74F" : L"\uE767",
                pending       ? kTileDisabled
                : volumeOpen_ ? kTileActive
                              : TileState(MediaCardPart::kVolume),
                palette, palette.text, U(12), U(5));
  if (Present(l.volumeTrack)) {
    if (s.hasVolume) {
      // Muting greys the fill but leaves the knob at the stored level, so the volume that applies
      // after unmuting stays visible.
      const bool enabled = s.canSetVolume && !pending && !s.muted;
      const int t = U(4) < 3 ? 2 : U(4);
      const int m = (l.volumeTrack.top + l.volumeTrack.bottom) / 2;
      const RECT bar{l.volumeTrack.left, m - t / 2, l.volumeTrack.right, m - t / 2 + t};
      FillPill(dc, &bar, Mix(palette.textSecondary, palette.raised, 87));
      const int e = bar.left + RoundHalfAway((bar.right - bar.left) * s.volume);
      if (e - bar.left >= t) {
        const RECT fill{bar.left, bar.top, e, bar.bottom};
        FillPill(dc, &fill, enabled ? palette.accent : Mix(palette.textSecondary, palette.raised, 140));
      }
      const RECT knob{e - U(7), m - U(7), e + U(7), m + U(7)};
      FillEllipse(dc, &knob, RGB(255, 255, 255));
      StrokeEllipse(dc, &knob, palette.borderStrong, 1);
    } else if (s.volumePending) {
      DrawLine(dc, l.volumeRow, L"\u2026", artistFont_, palette.textSecondary, DT_CENTER);
    }
  }
  RestoreDC(dc, saved);
}

// Returns true for every point on the card, even if the part cannot act just now, so the caller
// can tell a press on the card from one beside it.
bool IxoMediaCard::OnMouseDown(const RECT& band, POINT point, bool altDown) {
  const MediaCardLayout l = Layout(band);
  const MediaCardPart part = MediaCardHitTest(l, point);
  if (part == MediaCardPart::kNone) return false;
  pressedPart_ = part;
  const bool pending = pendingTrackChange_.has_value();
  switch (part) {
    case MediaCardPart::kBody:
      // With a single candidate there is nothing to swipe to, so no drag starts and the mouse is
      // not captured.
      if (candidateCount_ >= 2) {
        drag_ = MediaCardDrag::kSwipe;
        dragStart_ = point;
        host_.SetCapture(true);
      }
      break;
    case MediaCardPart::kVolumeTrack:
      if (shown_ && shown_->canSetVolume && !shown_->muted && !pending) {
        drag_ = MediaCardDrag::kVolume;
        host_.SetCapture(true);
        // Applies the pressed position at once, so a plain click on the track sets the volume
        // without any movement.
        SetVolumeAt(l, point);
      }
      break;
    case MediaCardPart::kTimeline:
      if (shown_ && shown_->canSeek && !pending) {
        drag_ = MediaCardDrag::kSeek;
        host_.SetCapture(true);
        // drag_ must already be kSeek here: OnMouseMove then sets the preview from the pressed
        // point, where otherwise it would run its hover path. A click without movement thus seeks
        // too.
        OnMouseMove(band, point);
      }
      break;
    default:
      // Buttons act on press, not on release, and tiles painted as disabled are forwarded as well;
      // this method makes no check for them.
      Activate(part, altDown);
      break;
  }
  return true;
}

void IxoMediaCard::SetVolumeAt(const MediaCardLayout& l, POINT point) {
  if (!host_.Framework() || !shown_ || !Present(l.volumeTrack)) return;
  const double f = static_cast<double>(point.x - l.volumeTrack.left) /
                   (l.volumeTrack.right - l.volumeTrack.left);
  // The captured pointer may be far outside the track, hence the clamp. With a track from 100 to
  // 300, x = 150 gives 0.25 and x = 350 gives 1.
  SetVolume(std::clamp(f, 0.0, 1.0));
}

void IxoMediaCard::OnMouseMove(const RECT& band, POINT point) {
  const MediaCardLayout l = Layout(band);
  switch (drag_) {
    case MediaCardDrag::kSwipe:
      return;
    case MediaCardDrag::kVolume:
      SetVolumeAt(l, point);
      return;
    case MediaCardDrag::kSeek:
      if (shown_ && shown_->hasDuration) {
        const int w = l.timeline.right - l.timeline.left;
        // The width check keeps a timeline that is absent from the current layout from causing a
        // division by zero. Normally, with a timeline from 100 to 300 and a duration of 240
        // seconds, x = 150 previews 60 seconds.
        const double f = static_cast<double>(point.x - l.timeline.left) / (w >= 2 ? w : 1);
        seekPreview_ = std::clamp(f, 0.0, 1.0) * shown_->duration;
        host_.InvalidateCard();
      }
      return;
    default:
      break;
  }
  const MediaCardPart part = MediaCardHitTest(l, point);
  const bool over = part != MediaCardPart::kNone;
  pointerOver_ = over;
  // Only entering or leaving the card touches the timer, not moves between its parts. Each
  // crossing cancels the pending timer first: a pointer that leaves a compact card within 120 ms
  // stops the expansion and starts no new timer, because expanded_ already matches.
  if (over != hovered_) {
    hovered_ = over;
    if (mode_ == MediaPresentationMode::kDynamic) {
      StopTimer(Timer::kHover);
      if (expanded_ != over) {
        hoverTarget_ = over;
        StartTimer(Timer::kHover, kHoverDelayMs);
      }
    }
  }
  if (part != hotPart_) {
    hotPart_ = part;
    host_.InvalidateCard();
  }
}

bool IxoMediaCard::OnMouseUp(const RECT& band, POINT point) {
  pressedPart_ = MediaCardPart::kNone;
  if (drag_ == MediaCardDrag::kNone) return false;
  const MediaCardDrag ended = drag_;
  // Cleared before the capture is released, because Windows reports a capture change during that
  // very call. If the host passes it on, OnCaptureLost finds no drag and returns, leaving
  // seekPreview_ intact for CommitSeek.
  drag_ = MediaCardDrag::kNone;
  host_.SetCapture(false);
  if (ended == MediaCardDrag::kSwipe) {
    const int dx = point.x - dragStart_.x;
    const int dy = point.y - dragStart_.y;
    // A swipe must cover 40 dip and be more horizontal than vertical. At 96 dpi, dx = -50 with dy
    // = 20 steps by +1, dx = 50 with dy = 20 by -1, and dx = 50 with dy = 60 does nothing.
    if (std::abs(dx) >= U(40) && std::abs(dx) > std::abs(dy)) CycleSource(dx > 0 ? -1 : +1);
  } else if (ended == MediaCardDrag::kSeek) {
    CommitSeek();
  }
  // Reset only after CommitSeek has run, so the dragged-to time is still there when the seek is
  // committed.
  seekPreview_ = -1;
  host_.InvalidateCard();
  // Hover tracking stood still during the drag. This call catches up with the release point, which
  // may lie on another part or outside the card.
  OnMouseMove(band, point);
  return true;
}

void IxoMediaCard::OnMouseLeave() {
  // During a drag the pointer may leave the card freely; OnMouseUp brings the hover state up to
  // date afterwards.
  if (drag_ != MediaCardDrag::kNone) return;
  pointerOver_ = false;
  if (hovered_) {
    hovered_ = false;
    if (mode_ == MediaPresentationMode::kDynamic) {
      StopTimer(Timer::kHover);
      if (expanded_) {
        hoverTarget_ = false;
        StartTimer(Timer::kHover, kHoverDelayMs);
      }
    }
  }
  if (hotPart_ != MediaCardPart::kNone) {
    hotPart_ = MediaCardPart::kNone;
    host_.InvalidateCard();
  }
}

// Abandons the drag: a previewed seek is dropped without being committed, while volume changes
// already made stay. The capture is gone by now, so it is not released again.
void IxoMediaCard::OnCaptureLost() {
  if (drag_ == MediaCardDrag::kNone) return;
  seekPreview_ = -1;
  pressedPart_ = MediaCardPart::kNone;
  drag_ = MediaCardDrag::kNone;
  host_.InvalidateCard();
}

// The play and picture-in-picture texts name the action a press would take, not the current state.
// The card's body has no tooltip, and none appears during a drag.
std::wstring IxoMediaCard::TooltipAt(const RECT& band, POINT point) const {
  if (!shown_ || drag_ != MediaCardDrag::kNone) return {};
  const char* key = nullptr;
  switch (MediaCardHitTest(Layout(band), point)) {
    case MediaCardPart::kSourceTab: key = "sidebar.media.openTab"; break;
    case MediaCardPart::kPrevious: key = "sidebar.media.previousTrack"; break;
    case MediaCardPart::kPlayPause:
      key = shown_->playing ? "sidebar.media.pause" : "sidebar.media.play";
      break;
    case MediaCardPart::kNext: key = "sidebar.media.nextTrack"; break;
    case MediaCardPart::kVolume: key = "sidebar.media.volumeButtonAlt"; break;
    case MediaCardPart::kPictureInPicture:
      key = shown_->isPictureInPicture ? "sidebar.media.exitPictureInPicture"
                                       : "sidebar.media.enterPictureInPicture";
      break;
    case MediaCardPart::kDismiss: key = "sidebar.media.dismiss"; break;
    case MediaCardPart::kTimeline: key = "sidebar.media.progress"; break;
    case MediaCardPart::kVolumeTrack: key = "sidebar.media.volumeSlider"; break;
    default: return {};
  }
  return I18nString(key);
}

// Without a shown session only the general keys are written, so readers must check "visible"
// before using the others. The part rectangles are in device pixels, unlike "reservedDip", and an
// absent part appears as four zeros.
std::string IxoMediaCard::StateJson(const RECT& band) const {
  base::DictValue state;
  state.Set("enabled", enabled_);
  state.Set("mode", mode_ == MediaPresentationMode::kAlwaysExpanded  ? "alwaysExpanded"
                    : mode_ == MediaPresentationMode::kAlwaysCompact ? "alwaysCompact"
                                                                     : "dynamic");
  state.Set("visible", shown_.has_value());
  state.Set("reservedDip", ReservedHeightDip());
  state.Set("sources", candidateCount_);
  state.Set("sessions", static_cast<int>(sessions_.size()));
  if (shown_) {
    const MediaSession& s = *shown_;
    const MediaCardLayout l = Layout(band);
    state.Set("tabId", s.tabId);
    // DictValue's integers are 32 bits wide, so the 64-bit id goes out as a double, which is exact
    // up to 2^53.
    state.Set("windowId", static_cast<double>(s.windowId));
    state.Set("title", WideToUtf8(s.title));
    state.Set("artist", WideToUtf8(s.artist));
    state.Set("playing", s.playing);
    state.Set("muted", s.muted);
    state.Set("pip", s.isPictureInPicture);
    // Reports the drawn state, not expanded_: it stays false during the animation until the
    // buttons that need the expanded card can be pressed.
    state.Set("expanded", l.expansion >= 0.95);
    state.Set("volumeOpen", volumeOpen_);
    if (s.hasVolume) state.Set("volume", s.volume);
    if (s.hasCurrentTime) state.Set("position", s.EstimatedPosition(now_()).value_or(0));
    if (s.hasDuration) state.Set("duration", s.duration);
    state.Set("canPrevious", s.canPreviousTrack);
    state.Set("canNext", s.canNextTrack);
    state.Set("trackChange", pendingTrackChange_.has_value());
    base::DictValue parts;
    parts.Set("band", RectDict(band));
    parts.Set("card", RectDict(l.card));
    parts.Set("sourceTab", RectDict(l.sourceTab));
    parts.Set("previous", RectDict(l.previous));
    parts.Set("playPause", RectDict(l.playPause));
    parts.Set("next", RectDict(l.next));
    parts.Set("volume", RectDict(l.volume));
    parts.Set("pictureInPicture", RectDict(l.pictureInPicture));
    parts.Set("dismiss", RectDict(l.dismiss));
    parts.Set("timeline", RectDict(l.timeline));
    parts.Set("volumeTrack", RectDict(l.volumeTrack));
    state.Set("parts", std::move(parts));
  }
  std::string out;
  if (!WriteJson(state, &out)) return "{}";
  return out;
}

}  // namespace ixo_client
