// The main window's radio handler fed a run of controller and push-button
// telegrams from a few senders. Its lists of known controllers and known
// push-buttons, kept with an index beside each, hold after every telegram the
// lines and the selection of a plain list kept by the rules (a scan from the
// top, no index); the signal bars and the traffic list show what the telegram
// carried. Each input starts from empty lists.

#include "../unit/Esp3TestPackets.h"
#include "FuzzCheck.h"
#include "link/Esp3.h"
#include "link/PacketDecoder.h"
#include "link/RxRing.h"
#include "platform/core/Resources.h"
#include "platform/qt/Application.h"
#include "platform/qt/Latin1.h"
#include "workbench/Startup.h"
#include "workbench/UnitDebugWindow.h"
#include "workbench/UnitMain.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QApplication>
#include <QListWidget>
#include <QProgressBar>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The radio handler shows no box; one shown is a finding.
class NoBoxes : public platform::Dialogs {
  public:
    platform::MsgResult MessageBox(const std::string& text, const std::string&, platform::MsgIcon,
                                   platform::MsgButtons) override
    {
        std::fprintf(stderr, "box: %s\n", text.c_str());
        fuzz::Fail("no box", __FILE__, __LINE__);
    }
    std::optional<std::string> RunFileDialog(const platform::FileDialogRequest&) override { return {}; }
};

ProgramWindows* Windows = nullptr;
TFormMain* Window = nullptr;

// A list kept by the rules: lines and the selected row (-1: none).
struct PlainList {
    std::vector<std::string> lines;
    int selected = -1;
};

std::string IdText(uint32_t id)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", id);
    return text;
}

void Announce(PlainList& list, const std::string& idText)
{
    for (std::size_t i = 0; i < list.lines.size(); ++i)
        if (list.lines[i] == idText) {
            list.selected = static_cast<int>(i);
            return;
        }
    list.lines.push_back(idText);
}

void Press(PlainList& list, const std::string& idText, uint8_t rocker)
{
    const char* keys[] = {"??", "1", "??", "2", "??", "3", "??", "4"};
    const std::string line = idText + " - Key " + (rocker >> 4 < 8 ? keys[rocker >> 4] : "??");
    for (std::size_t i = 0; i < list.lines.size(); ++i)
        if (list.lines[i].substr(0, 10) == idText) {
            if (rocker != 0) list.lines[i] = line;
            list.selected = static_cast<int>(i);
            return;
        }
    list.lines.push_back(line);
}

bool Shows(const QListWidget* widget, const PlainList& list)
{
    if (widget->count() != static_cast<int>(list.lines.size()) || widget->currentRow() != list.selected)
        return false;
    for (int i = 0; i < widget->count(); ++i)
        if (platform::FromQ(widget->item(i)->text()) != list.lines[i]) return false;
    return true;
}

// A signal of -100 dBm or better shows as 100 minus its figure.
void CheckBar(const QProgressBar* bar, uint8_t signal)
{
    if (signal <= 100) FUZZ_CHECK(bar->value() == 100 - signal);
}

// The packet through a ring to the window's handler, as the receive poll hands it over.
void Receive(const std::vector<uint8_t>& packet)
{
    enocean::RxRing ring;
    esp3test::Fill(ring, packet);
    const auto found = enocean::NextPacket(ring);
    FUZZ_CHECK(found && found->length == packet.size());
    Window->HandleRadioTelegram(ring, *found);
}

} // namespace

// Freed memory waits in the sanitizer's quarantine before it is reused. With
// the default 256 MB, what Qt frees in every run keeps the process growing by
// about 1.5 KB a run, past libFuzzer's memory limit within half an hour; a
// smaller quarantine keeps it level and still covers many runs' worth of frees.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=4";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Kept to the end of the process, as the tool keeps them.
    static int qtArgc = 1;
    static char* qtArgv[] = {(*argv)[0], nullptr};
    new QApplication(qtArgc, qtArgv);
    new platform::Application(*new NoBoxes);
    platform::InstallResourceTable(platform::ProgramResources());
    Windows = new ProgramWindows;
    Window = Windows->main.get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    Window->ListBoxKnownRemotes->clear();
    Window->ListBoxKnownButtons->clear();
    FormDebugWindow->ListBoxEnOceanCommunication->clear();
    PlainList remotes;
    PlainList buttons;

    // A few senders heard again and again, and now and then a new one.
    std::vector<uint32_t> senders;
    for (int count = in.ConsumeIntegralInRange(1, 6); count > 0; --count)
        senders.push_back(in.ConsumeIntegral<uint32_t>());
    const auto sender = [&] {
        const std::size_t pick = in.ConsumeIntegralInRange<std::size_t>(0, senders.size());
        return pick < senders.size() ? senders[pick] : in.ConsumeIntegral<uint32_t>();
    };

    while (in.remaining_bytes() > 0) {
        const uint8_t signal = in.ConsumeIntegral<uint8_t>();
        switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0: { // an announcement
            const uint32_t id = sender();
            Receive(esp3test::ControllerTelegram({0x06, 0x06}, id, 0xFFFFFFFF, signal));
            Announce(remotes, IdText(id));
            CheckBar(Window->ProgressBar2, signal);
            break;
        }
        case 1: { // any controller telegram; only an announcement counts
            std::vector<uint8_t> payload = in.ConsumeBytes<uint8_t>(9);
            payload.resize(9);
            const uint32_t id = sender();
            const uint32_t destination = in.ConsumeBool() ? 0xFFFFFFFF : in.ConsumeIntegral<uint32_t>();
            Receive(esp3test::ControllerTelegram(payload, id, destination, signal));
            if (destination == 0xFFFFFFFF && payload[0] == 0x06 && payload[1] == 0x06)
                Announce(remotes, IdText(id));
            CheckBar(Window->ProgressBar2, signal);
            break;
        }
        case 2: { // a push-button: pressed, released or anything else
            const uint8_t pressed[] = {0x00, 0x10, 0x30, 0x50, 0x70};
            const uint8_t rocker =
                in.ConsumeBool() ? pressed[in.ConsumeIntegralInRange(0, 4)] : in.ConsumeIntegral<uint8_t>();
            const uint32_t id = sender();
            Receive(esp3test::PushButtonTelegram(rocker, id, signal));
            Press(buttons, IdText(id), rocker);
            const QListWidget* traffic = FormDebugWindow->ListBoxEnOceanCommunication;
            char debugLine[40];
            std::snprintf(debugLine, sizeof debugLine, "tester %s Taste 0x%02X", IdText(id).c_str(), rocker);
            FUZZ_CHECK(traffic->count() > 0 &&
                       platform::FromQ(traffic->item(traffic->count() - 1)->text()) == debugLine);
            CheckBar(Window->ProgressBar3, signal);
            break;
        }
        default: { // a telegram of another kind or length: nothing changes
            const uint8_t rorg = in.ConsumeBool()   ? 0xD1
                                 : in.ConsumeBool() ? 0xF6
                                                    : in.ConsumeIntegral<uint8_t>();
            std::vector<uint8_t> body{rorg};
            const std::vector<uint8_t> rest = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange(0, 20));
            body.insert(body.end(), rest.begin(), rest.end());
            const std::vector<uint8_t> optional = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange(0, 9));
            const bool controller = rorg == 0xD1 && body.size() == 15 && optional.size() == 7;
            const bool button = rorg == 0xF6 && body.size() == 7 && optional.size() == 7;
            if (controller || button) break;
            Receive(esp3test::Packet(enocean::PacketRadio, body, optional));
            break;
        }
        }
        FUZZ_CHECK(Shows(Window->ListBoxKnownRemotes, remotes));
        FUZZ_CHECK(Shows(Window->ListBoxKnownButtons, buttons));
    }
    // Back to the event loop, as the receive poll returns to it: what the
    // lists posted for later is done, not heaped up from run to run.
    QCoreApplication::processEvents();
    return 0;
}
