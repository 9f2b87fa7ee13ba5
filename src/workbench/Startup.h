#pragma once

namespace platform {
class Application;
}

// Creates the four windows in order and runs the message loop; returns 0.
int WinMain(platform::Application& application);
