/*
 * Implements the Qt side of the dialog service. Latin-1 texts become QStrings, and a message box
 * or file dialog is built and run modally over the active window. Its outcome is mapped back to
 * the service's own results. File names go through the system's file name encoding rather than
 * Latin-1.
 */
#include "platform/qt/Dialogs.h"

#include "platform/qt/Latin1.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

namespace platform {

namespace {

// "Configuration File|*.ini" in Qt's form "Configuration File (*.ini)".
QString QtFilter(const std::string& filter)
{
    QStringList parts = ToQ(filter).split('|');
    QStringList entries;
    // Reads the filter as name and pattern pairs. A trailing name without a pattern is dropped by
    // the i + 1 bound, and semicolons between patterns become spaces as Qt expects:
    // "A|*.ini;*.cfg" gives "A (*.ini *.cfg)".
    for (int i = 0; i + 1 < parts.size(); i += 2)
        entries << QStringLiteral("%1 (%2)").arg(parts[i], QString(parts[i + 1]).replace(';', ' '));
    // Several filters are joined with ";;", Qt's separator between them.
    return entries.join(QStringLiteral(";;"));
}

} // namespace

MsgResult QtDialogs::MessageBox(const std::string& text, const std::string& caption, MsgIcon icon,
                                MsgButtons buttons)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(ToQ(caption));
    box.setText(ToQ(text));
    switch (icon) {
    case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    }
    switch (buttons) {
    case MsgButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case MsgButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MsgButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MsgButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return MsgResult::Yes;
    case QMessageBox::No: return MsgResult::No;
    case QMessageBox::Cancel: return MsgResult::Cancel;
    // Any code other than Yes, No or Cancel counts as Ok.
    default: return MsgResult::Ok;
    }
}

std::optional<std::string> QtDialogs::RunFileDialog(const FileDialogRequest& request)
{
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setNameFilter(QtFilter(request.filter));
    QString suffix = ToQ(request.defaultExt);
    // Qt wants the bare suffix, so "*.ini" becomes "ini".
    if (suffix.startsWith(QStringLiteral("*."))) suffix = suffix.mid(2);
    dialog.setDefaultSuffix(suffix);
    if (!request.fileName.empty()) dialog.selectFile(QFile::decodeName(request.fileName.c_str()));
    if (request.kind == FileDialogRequest::Kind::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Overwriting is not confirmed, keeping the interface's rule that a save replaces without
        // asking.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    // A rejected dialog or an empty selection counts as cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    // File names are the system's bytes, not Latin-1 texts.
    return QFile::encodeName(dialog.selectedFiles().first()).toStdString();
}

} // namespace platform
