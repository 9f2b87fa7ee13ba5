#pragma once
// The rules of "Write Configuration to devices" that need no window: which
// group a stored value names and the progress positions. The six device
// settings are the device panel's (DeviceSettings, with their model defaults).

namespace workbench {

// DALI group 0..15 named by a stored group item (1..16), or -1 for none
// (0, -1 and any other value).
int TargetGroup(int storedGroupItem);

// A scene key's level meaning "not in the scene".
inline constexpr int SceneNotUsed = 255;

// Position of the progress bar at step n of the run: short addresses are
// steps 0..63, push-button entries follow, then timer entries.
int TransferProgress(int step, int buttonEntries, int timerEntries);

} // namespace workbench
