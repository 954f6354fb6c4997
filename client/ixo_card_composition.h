// Turns a card size, style, texts and texture set into the pixels of the
// profile card: layers that depend only on size, style and texts; the face
// under a pose; and the framed, shadowed and perspective-posed frame. UI
// thread only (GDI+ and GDI draw the vector layers and texts); every buffer
// is premultiplied BGRA, rows top-down. Nothing here fails loudly: a piece
// that cannot be drawn is left out.
#pragma once

#include "ixo_card_textures.h"
#include "ixo_profile_card_style.h"

#include "ixo_windows.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ixo_client {

struct ColorStop {
  double position;
  int red;
  int green;
  int blue;
  double alpha;
};

struct CardPose {
  double tiltX = 0;
  double tiltY = 0;
  double facing = 1;
};

struct CardMotion {
  double introSeconds = 0;
  double tiltX = 0;
  double tiltY = 0;
};

struct CardLayers {
  int32_t width = 0;
  int32_t height = 0;
  double scale = 1;
  int32_t margin = 0;
  ProfileCardStyle style;
  std::string displayName;
  std::string memberId;
  std::string joinedText;
  std::vector<uint8_t> background;
  std::vector<uint8_t> frontInk;
  std::vector<uint8_t> backInk;
  std::vector<uint8_t> mask;
  std::vector<uint8_t> emblemCoverage;
  int32_t emblemBounds[4] = {0, 0, 0, 0};
  std::vector<uint8_t> shadow;
};

// Packed entries blue | green << 8 | red << 16 | alpha << 24.
void BuildColorRamp(const std::vector<ColorStop>& stops, uint32_t out[256]);
const uint8_t* OverlayTable();
const uint8_t* SoftLightTable();
const std::vector<ColorStop>& FoilRamp();

int CardShadowMargin(const RECT& rect);
void BoxBlurBytes(std::vector<uint8_t>* plane, int width, int height, int radius);

// Makes *layers current for the inputs; true when it built a new record (the
// caller then drops its cached frame).
bool BuildCardLayers(std::unique_ptr<CardLayers>* layers, int width, int height,
                     const ProfileCardStyle& style, const std::string& display_name,
                     const std::string& member_id, const std::string& joined_text);

// The face, width x height of the layers. `textures` has the layers' size.
std::vector<uint8_t> ComposeCardFace(const CardLayers& layers, const CardTextureSet& textures,
                                     const CardPose& pose, bool back_side);

// (width + 2 margin) x (height + 2 margin): shadow and card posed by the
// motion; with animations off every frame is the resting card.
std::vector<uint8_t> RenderCardFrame(const CardLayers& layers, const CardTextureSet& textures,
                                     int margin, const CardMotion& motion, bool drop_shadow,
                                     bool animations_on);

// Client-area animations as Windows reports them; on when the query fails.
bool CardAnimationsEnabled();

}  // namespace ixo_client
