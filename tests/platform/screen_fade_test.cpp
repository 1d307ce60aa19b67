#include "engine/platform/screen_fade.h"

#include <gtest/gtest.h>

namespace cc {
namespace {

TEST(ScreenFadeState, CoversAndUncoversOverTheGivenTime) {
  ScreenFadeState fade;
  EXPECT_FLOAT_EQ(fade.Cover(), 0);
  fade.FadeIn(0.4f);
  const float expectedIn[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.0f};
  for (float cover : expectedIn) {
    fade.Advance(0.1f);
    EXPECT_NEAR(fade.Cover(), cover, 1e-5f);
  }
  EXPECT_FALSE(fade.IsFading());

  fade.FadeOut(0.2f);
  EXPECT_TRUE(fade.IsFading());
  fade.Advance(0.1f);
  EXPECT_NEAR(fade.Cover(), 0.5f, 1e-5f);
  fade.Advance(1.0f);  // a long frame ends the fade, it does not overshoot
  EXPECT_FLOAT_EQ(fade.Cover(), 0);
}

TEST(ScreenFadeState, ANewFadeStartsFromTheCurrentCoverAndZeroTimeIsInstant) {
  ScreenFadeState fade;
  fade.FadeIn(1.0f);
  fade.Advance(0.5f);
  fade.FadeOut(0.5f);  // from 0.5 down to 0 in 0.5 s
  fade.Advance(0.25f);
  EXPECT_NEAR(fade.Cover(), 0.25f, 1e-5f);
  fade.Advance(-3.0f);  // time never runs back
  EXPECT_NEAR(fade.Cover(), 0.25f, 1e-5f);

  fade.FadeIn(0);
  EXPECT_FLOAT_EQ(fade.Cover(), 1);
  EXPECT_FALSE(fade.IsFading());
  fade.FadeOut(-1);
  EXPECT_FLOAT_EQ(fade.Cover(), 0);
}

}  // namespace
}  // namespace cc
