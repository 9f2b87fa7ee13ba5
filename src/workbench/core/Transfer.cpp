#include "workbench/core/Transfer.h"

namespace workbench {

int TargetGroup(int storedGroupItem)
{
    return storedGroupItem >= 1 && storedGroupItem <= 16 ? storedGroupItem - 1 : -1;
}

int TransferProgress(int step, int buttonEntries, int timerEntries)
{
    return step * 100 / (buttonEntries + timerEntries + 64);
}

} // namespace workbench
