// The native methods that the app's main activity calls back.
//
// They are called on the Java part's own thread. Each one only converts its
// argument and posts the work to the engine's main thread, where it runs at the
// start of the next frame; the call returns at once.
#pragma once

#include <string>

namespace VeskoLibrary::activity {

// A rewarded video was watched: the video listeners get onCompleted(0, placement).
void videoReward();
// The WeChat login ended with an authorisation code.
void loginOK(const std::string& code);
void loginCancel();
void loginFaild();
// Ad readiness notices; nothing acts on them.
void bannerReady();
void videoReady();

}  // namespace VeskoLibrary::activity
