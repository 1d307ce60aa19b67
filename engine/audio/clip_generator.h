#pragma once
// Placeholder sounds made from code until recorded clips exist. A scene names one like an
// asset: "gen:ring", or with settings, "gen:babble:length=3.5,seed=2". The same name always
// gives the same samples, so headless runs and their logs stay identical.
//
// Kinds and their settings (all take volume = peak level 0..1 and seed = variation):
//   tone      freq=440 length=1        plain sine
//   engine    freq=50 length=1         engine hum, loops seamlessly
//   gunshot   length=0.35              noise crack with a low thump
//   footstep  length=0.14              short muffled step
//   ring      freq=440 length=2.4      phone ring (two bursts, then quiet), loops
//   music     bpm=96 length=10         chords, arpeggio and bass, loops
//   click     freq=2000 length=0.04    button click
//   babble    freq=140 length=2        speech-like syllables of exactly `length` seconds
//   horn      freq=400 length=0.6      car horn
//   crash     length=0.8               metal crash
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace cc {

constexpr const char* kGeneratedClipPrefix = "gen:";
constexpr int kGeneratedClipRate = 22050;

bool IsGeneratedClipName(const std::string& name);
std::vector<std::string> GeneratedClipKinds();

// Makes the clip a "gen:" name asks for, or says why the name is wrong.
ClipLoad GenerateClip(const std::string& name);

}  // namespace cc
