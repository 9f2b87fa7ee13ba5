// The controller's entries: the preset of the entry lists, push-button,
// timer and startup-timer entries (send, load, next key).

#include "workbench/EntryControls.h"
#include "workbench/UnitMain.h"

#include "platform/core/TextConv.h"
#include "platform/qt/Application.h"
#include "platform/qt/ListControls.h"
#include "platform/qt/Latin1.h"
#include "workbench/core/ControllerEntries.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using platform::FillList;
using platform::SelectItem;
using workbench::entries::FirstUnchosen;
using workbench::entries::NoAddress;
using workbench::entries::NoCommand;
using workbench::entries::NoTime;
using workbench::entries::SendConfigMessage;

using platform::App;

namespace {

// Refusal text shared by the push-button, timer and startup-timer senders when their entry-number
// list has nothing chosen.
constexpr const char* NoEntry = "No entry selected";

} // namespace

// Runs from the decoder on the stick's first version answer after each open.
void TFormMain::ButtonLoadR58SettingsClick(QObject*)
{
    // The three counts are set before any list is filled, because the entry-number items and the
    // source items below are made from them.
    ButtonEntryCount = workbench::ControllerButtonEntries;
    TimerEntryCount = workbench::ControllerTimerEntries;
    StartupTimerEntryCount = workbench::ControllerStartupTimerEntries;

    // Filled in bulk: this runs inside the receive poll.
    FillList(ComboBoxEintrag1, workbench::EntryNumberItems(ButtonEntryCount), -1);
    // The entry-number lists get -1 as the last argument and the source lists 0; whatever the
    // lists end up showing, each sender still checks with FirstUnchosen that an entry is chosen
    // before it packs anything.
    FillList(ComboBoxStartupTimerEntry, workbench::EntryNumberItems(StartupTimerEntryCount), -1);
    FillList(ComboBoxEintrag2, workbench::EntryNumberItems(TimerEntryCount), -1);
    // One list of source texts, made from the push-button entry count, fills all three source
    // lists, so the timer's three sources offer the same items.
    const std::vector<std::string> sources = workbench::SourceItems(ButtonEntryCount);
    for (QComboBox* list : {ComboBoxQuelle1, ComboBoxQuelle2, ComboBoxQuelle3})
        FillList(list, sources, 0);
    FillList(ComboBoxStartupZeit, workbench::StartupTimeItemTexts(), -1);

    // Lists react only to a user's pick, so the handler that the address and command lists run on
    // a pick is run here by hand after the refill from code.
    ComboBoxAddrChange(this);
}

// Shows the text unless RepeatedInRun reports it as a repeat, and always gives false, so a sender
// can return the refusal as its own result.
bool TFormMain::RefuseEntry(const std::string& text)
{
    if (!RepeatedInRun(text)) App().ShowMessage(text);
    return false;
}

// --- push-button entries ---

void TFormMain::ButtonSendTasterClick(QObject*)
{
    // The result is dropped: a refusal has already shown its text inside SendButtonEntry.
    SendButtonEntry();
}

// Checks in a fixed order and stops at the first failure: an empty ID, an ID that is no number,
// then each list in turn. Only when all of them pass does it send, record the entry and give true.
bool TFormMain::SendButtonEntry()
{
    const std::string idText = platform::FromQ(EditCurrentButtonId->text());
    // Emptiness is checked first, so it gets its own message rather than "Invalid ID".
    if (idText.empty()) return RefuseEntry("Missing ID");
    // A text that is no number would bind the key of push-button 0.
    const std::optional<int32_t> id = platform::TryStrToInt(idText);
    if (!id) return RefuseEntry("Invalid ID");
    // Without a choice the packing would name another entry or key.
    if (const char* missing = FirstUnchosen({{ComboBoxEintrag1, NoEntry},
                                             {ComboBoxTasteAuswahl, "No key selected"},
                                             {ComboBoxAddr, NoAddress},
                                             {ComboBoxCmd, NoCommand}}))
        return RefuseEntry(missing);

    // FirstUnchosen has passed, so both indexes are real choices, not -1.
    const int entry = ComboBoxEintrag1->currentIndex();
    const int key = ComboBoxTasteAuswahl->currentIndex();
    // The ID goes in as an unsigned value, and the two frame bytes are parsed from the current
    // texts of the read-only edits.
    SendConfigMessage(
        *this, workbench::ButtonEntryMessage(entry, key, static_cast<uint32_t>(*id),
                                             workbench::FrameByteOfField(platform::FromQ(Edit4->text())),
                                             workbench::FrameByteOfField(platform::FromQ(Edit2->text()))));

    // Recorded only after the message has been handed to SendConfigMessage, under the entry's own
    // section. The keys written here are the ones ComboBoxEintrag1Change reads back.
    const std::string section = workbench::NumberedSection("Button", entry);
    Config->WriteInteger(section, "Key", key);
    Config->WriteInteger(section, "DaliAddr", ComboBoxAddr->currentIndex());
    Config->WriteInteger(section, "DaliCmd", ComboBoxCmd->currentIndex());
    // The ID is stored as typed rather than as the parsed number, so a hex text comes back
    // unchanged.
    Config->WriteString(section, "Button", idText);
    return true;
}

void TFormMain::ComboBoxEintrag1Change(QObject*)
{
    const std::string section = workbench::NumberedSection("Button", ComboBoxEintrag1->currentIndex());
    // An entry that was never recorded leaves every control as it stands instead of resetting the
    // controls to defaults.
    if (!Config->SectionExists(section)) return;
    SelectItem(ComboBoxTasteAuswahl, Config->ReadInteger(section, "Key", 0));
    SelectItem(ComboBoxAddr, Config->ReadInteger(section, "DaliAddr", 0));
    SelectItem(ComboBoxCmd, Config->ReadInteger(section, "DaliCmd", 0));
    // A missing key gives "0", which parses as the number 0 when the entry is sent again.
    EditCurrentButtonId->setText(platform::ToQ(Config->ReadString(section, "Button", "0")));
    // SelectItem from code does not fire the lists' activated handlers, so the address handler is
    // run here by hand.
    ComboBoxAddrChange(this);
}

void TFormMain::ListBoxKnownButtonsClick(QObject*)
{
    // No row is current when the list is empty or nothing has been picked, and item() would have
    // nothing to give.
    const int row = ListBoxKnownButtons->currentRow();
    if (row < 0) return;
    // The line starts with "0x" and the ID's eight hex digits.
    EditCurrentButtonId->setText(ListBoxKnownButtons->item(row)->text().left(10));
}

void TFormMain::EditCurrentButtonIdChange(QObject*)
{
    // Mirrors the first check in SendButtonEntry: an empty ID cannot be sent, so the button stays
    // off until there is text.
    ButtonSendTaster->setEnabled(!EditCurrentButtonId->text().isEmpty());
}

void TFormMain::ButtonNextButtonKeyClick(QObject*)
{
    // The entry advances but stops at the last one, while the key wraps to the first. With four
    // keys, key 3 goes to 0; an entry or key of -1 (none chosen) also goes to 0 when its list has
    // items.
    const int entry = ComboBoxEintrag1->currentIndex();
    if (entry + 1 < ComboBoxEintrag1->count()) ComboBoxEintrag1->setCurrentIndex(entry + 1);
    const int key = ComboBoxTasteAuswahl->currentIndex();
    SelectItem(ComboBoxTasteAuswahl, key + 1 < ComboBoxTasteAuswahl->count() ? key + 1 : 0);
}

// --- timer entries ---

void TFormMain::ButtonSendTimerClick(QObject*)
{
    // The result is dropped, as for the push-button send.
    SendTimerEntry();
}

bool TFormMain::SendTimerEntry()
{
    // The first of the seven lists without a choice names the refusal; the three sources share one
    // text.
    if (const char* missing = FirstUnchosen({{ComboBoxEintrag2, NoEntry},
                                             {ComboBoxZeit, NoTime},
                                             {ComboBoxQuelle1, "No source selected"},
                                             {ComboBoxQuelle2, "No source selected"},
                                             {ComboBoxQuelle3, "No source selected"},
                                             {ComboBoxAddr, NoAddress},
                                             {ComboBoxCmd, NoCommand}}))
        return RefuseEntry(missing);

    const int entry = ComboBoxEintrag2->currentIndex();
    // Each list's index goes into the message as it stands, including the time index.
    SendConfigMessage(*this, workbench::TimerEntryMessage(
                                 entry, ComboBoxQuelle1->currentIndex(), ComboBoxQuelle2->currentIndex(),
                                 ComboBoxQuelle3->currentIndex(), ComboBoxZeit->currentIndex(),
                                 workbench::FrameByteOfField(platform::FromQ(Edit4->text())),
                                 workbench::FrameByteOfField(platform::FromQ(Edit2->text()))));

    // The keys written here are those ComboBoxEintrag2Change reads back.
    const std::string section = workbench::NumberedSection("Timer", entry);
    Config->WriteInteger(section, "Time", ComboBoxZeit->currentIndex());
    Config->WriteInteger(section, "Source1", ComboBoxQuelle1->currentIndex());
    Config->WriteInteger(section, "Source2", ComboBoxQuelle2->currentIndex());
    Config->WriteInteger(section, "Source3", ComboBoxQuelle3->currentIndex());
    Config->WriteInteger(section, "DaliAddr", ComboBoxAddr->currentIndex());
    Config->WriteInteger(section, "DaliCmd", ComboBoxCmd->currentIndex());
    return true;
}

void TFormMain::ComboBoxEintrag2Change(QObject*)
{
    const std::string section = workbench::NumberedSection("Timer", ComboBoxEintrag2->currentIndex());
    // With no recorded section, the controls keep their current choices.
    if (!Config->SectionExists(section)) return;
    SelectItem(ComboBoxZeit, Config->ReadInteger(section, "Time", 0));
    SelectItem(ComboBoxQuelle1, Config->ReadInteger(section, "Source1", 0));
    SelectItem(ComboBoxQuelle2, Config->ReadInteger(section, "Source2", 0));
    SelectItem(ComboBoxQuelle3, Config->ReadInteger(section, "Source3", 0));
    SelectItem(ComboBoxAddr, Config->ReadInteger(section, "DaliAddr", 0));
    SelectItem(ComboBoxCmd, Config->ReadInteger(section, "DaliCmd", 0));
    // Needed for the same reason as after loading a push-button entry: choices made from code fire
    // no handler.
    ComboBoxAddrChange(this);
}

// --- startup-timer entries ---

void TFormMain::Button9Click(QObject*)
{
    // Unlike the other two senders, a missing choice is shown with ShowMessage every time, with no
    // RepeatedInRun check and no result.
    if (const char* missing = FirstUnchosen({{ComboBoxStartupTimerEntry, NoEntry},
                                             {ComboBoxStartupZeit, NoTime},
                                             {ComboBoxAddr, NoAddress},
                                             {ComboBoxCmd, NoCommand}})) {
        App().ShowMessage(missing);
        return;
    }

    const int entry = ComboBoxStartupTimerEntry->currentIndex();
    SendConfigMessage(
        *this, workbench::StartupTimerMessage(entry, ComboBoxStartupZeit->currentIndex(),
                                              workbench::FrameByteOfField(platform::FromQ(Edit4->text())),
                                              workbench::FrameByteOfField(platform::FromQ(Edit2->text()))));

    // The keys here match those ComboBoxStartupTimerEntryChange reads.
    const std::string section = workbench::NumberedSection("StartupTime", entry);
    Config->WriteInteger(section, "StartupTime", ComboBoxStartupZeit->currentIndex());
    Config->WriteInteger(section, "DaliAddr", ComboBoxAddr->currentIndex());
    Config->WriteInteger(section, "DaliCmd", ComboBoxCmd->currentIndex());
}

void TFormMain::ComboBoxStartupTimerEntryChange(QObject*)
{
    const std::string section =
        workbench::NumberedSection("StartupTime", ComboBoxStartupTimerEntry->currentIndex());
    // With nothing recorded for this entry, the controls keep what they show.
    if (!Config->SectionExists(section)) return;
    SelectItem(ComboBoxStartupZeit, Config->ReadInteger(section, "StartupTime", 0));
    SelectItem(ComboBoxAddr, Config->ReadInteger(section, "DaliAddr", 0));
    SelectItem(ComboBoxCmd, Config->ReadInteger(section, "DaliCmd", 0));
    ComboBoxAddrChange(this);
}
