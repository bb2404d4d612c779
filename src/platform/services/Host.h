// The host system: opening addresses in the browser or store, the application's identity,
// keep-awake and full-screen switches, quitting and moving to the background.
//
// openUrl accepts only http and https addresses with a host, and market: addresses; it logs
// each one and, in a window, hands it to xdg-open directly (no shell); a market: address opens
// the matching https store page there. Headless it only logs.
// The window module installs the handlers that make keep-awake and full screen real; without
// them the switches are recorded and logged.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace wf::services::host {

bool isAllowedUrl(std::string_view url);
// False (with an error line) when the address is refused or cannot be handed over.
bool openUrl(std::string_view url);
// Addresses accepted by openUrl in this run, oldest first.
const std::vector<std::string>& openedUrls();

// The system share sheet as the desktop has it: the text goes to the clipboard (true); headless
// or without a clipboard it is written to the log (false).
bool share(std::string_view title, std::string_view text);

std::string appVersion();
std::string packageIdentifier();
std::string productName();

void setKeepAwake(bool on);
bool keepAwake();
void setKeepAwakeHandler(std::function<void(bool)> handler);

void setFullScreen(bool on);
bool isFullScreen();
void setFullScreenHandler(std::function<void(bool)> handler);

// Ends the main loop at the end of this frame.
void quit();
// Phones move the app's task to the background; the desktop build logs it.
void moveTaskToBack();

// Forgets the handlers, the switches and the list of opened addresses (a new engine).
void reset();

}  // namespace wf::services::host
