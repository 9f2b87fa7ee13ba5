#pragma once
// The change-ID dialog: the user types a new base ID for the stick.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TFormChangeId : public QDialog {
    Q_OBJECT
public:
    explicit TFormChangeId(QWidget* owner = nullptr);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button1 = nullptr;

    void Button1Click(QObject* Sender);
    void Button2Click(QObject* Sender);

    // Escape leaves the dialog as "exit without change" does, so that a
    // typed ID is never applied by accident.
    void reject() override;
};

extern TFormChangeId* FormChangeId;
