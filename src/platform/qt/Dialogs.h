#pragma once
// Message boxes and file dialogs as a service: real Qt dialogs in the tool,
// a scripted stand-in in tests.

#include <optional>
#include <string>

namespace platform {

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgResult { Ok, Cancel, Yes, No };

struct FileDialogRequest {
    enum class Kind { Open, Save } kind = Kind::Open;
    std::string filter;      // "Configuration File|*.ini"
    std::string defaultExt;  // "*.ini"
    std::string fileName;    // the name offered (the one returned last)
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Texts and captions are 8-bit (Latin-1).
    virtual MsgResult MessageBox(const std::string& text, const std::string& caption, MsgIcon icon,
                                 MsgButtons buttons) = 0;
    // The chosen file, or nothing when the user cancels. An open dialog only
    // accepts a file that exists; a save dialog replaces without asking.
    virtual std::optional<std::string> RunFileDialog(const FileDialogRequest& request) = 0;
};

// The tool's dialogs: QMessageBox and QFileDialog.
class QtDialogs : public Dialogs {
public:
    MsgResult MessageBox(const std::string& text, const std::string& caption, MsgIcon icon,
                         MsgButtons buttons) override;
    std::optional<std::string> RunFileDialog(const FileDialogRequest& request) override;
};

// A file dialog component: its settings, and the name it returned last.
struct FileDialog {
    FileDialogRequest::Kind Kind = FileDialogRequest::Kind::Open;
    std::string Filter;
    std::string DefaultExt;
    std::string FileName;
    // Runs the dialog through the application's dialogs; false when cancelled.
    bool Execute();
};

} // namespace platform
