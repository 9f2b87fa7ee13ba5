/*
 * Declares the about dialog with its controls as public fields that the constructor creates and
 * lays out. It also declares the global pointer that ProgramWindows sets while the dialog exists.
 */
#pragma once
// The about window: maker's address lines and the program's version.

#include "platform/core/VersionInfo.h"

#include <QDialog>

#include <string>

class QLabel;
class QPushButton;

class TFormAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFormAbout(QWidget* owner = nullptr);

    QLabel* Image2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QPushButton* Button1 = nullptr;

    void FormShow(QObject* Sender);
    void Button1Click(QObject* Sender);
    std::string GetFileVersionString();
    std::string QueryVersionValue(const platform::VersionBlock& block, const std::string& keyPath,
                                  const std::string& valueName);

protected:
    // Overridden so that every showing, not just the first, calls FormShow after the base
    // handling.
    void showEvent(QShowEvent* event) override;
};

extern TFormAbout* FormAbout;
