// The versus rules' settings, read once, shared by the rules' units.
#pragma once

#include <string>

struct VsSettings {
    bool matchEnd;
    bool endScene;
    bool exitOnEnd;
    int grace;
    int starTarget;
    int kingTarget;
    bool kingProbe;
    bool endBanner;
    bool endFreeze;
    std::string bannerForm;  // "top4", "all" or the default form
    int players;
};
const VsSettings& vs_settings();
