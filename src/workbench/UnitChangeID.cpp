/*
 * Builds the modal change-ID dialog in code: a red warning, a second label, an entry field of at
 * most eight characters and two buttons. The dialog ends through done. The change button accepts
 * and leaves Edit1 as typed; the exit button, and through reject any other rejection, clears the
 * field first. A caller that reads Edit1 after a rejection therefore finds it empty.
 */
#include "workbench/UnitChangeID.h"

#include "platform/qt/Application.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormChangeId* FormChangeId = nullptr;

// The title bar gets no close button, so the two buttons and Escape are the only ways out.
TFormChangeId::TFormChangeId(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FormChangeId"));
    setWindowTitle(QStringLiteral("Change ID"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);

    Label1 = new QLabel(QStringLiteral("IMPORTANT: This function can only be used 10 times to change the base ID. "
                                       "There is no possibility to reset this constraint. Also power off/on will "
                                       "not allow more than 10 changes!"),
                        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    QFont warning = Label1->font();
    warning.setBold(true);
    warning.setPixelSize(16);
    Label1->setFont(warning);
    Label1->setStyleSheet(QStringLiteral("color: red;"));
    Label1->setFixedWidth(420);
    layout->addWidget(Label1);

    Label2 = new QLabel(QStringLiteral("Label2"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    layout->addWidget(Label2);

    auto* row = new QHBoxLayout;
    Label3 = new QLabel(QStringLiteral("new id = 0x"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // The limit allows eight hex digits after the "0x" label, but the field itself does not
    // restrict input to hex characters.
    Edit1->setMaxLength(8);
    row->addWidget(Label3);
    row->addWidget(Edit1, 1);
    layout->addLayout(row);

    auto* buttons = new QHBoxLayout;
    Button2 = new QPushButton(QStringLiteral("change id"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button1 = new QPushButton(QStringLiteral("exit without change"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // With neither button auto-default, Enter in the entry field triggers neither button, so the
    // dialog only ends through a click or Escape.
    Button2->setAutoDefault(false);
    Button1->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(Button1, &QPushButton::clicked, this,
            [this] { platform::Guarded([this] { Button1Click(Button1); }); });
    connect(Button2, &QPushButton::clicked, this,
            [this] { platform::Guarded([this] { Button2Click(Button2); }); });
}

void TFormChangeId::Button1Click(QObject*)
{
    Edit1->clear();
    done(QDialog::Rejected);
}

void TFormChangeId::Button2Click(QObject*)
{
    done(QDialog::Accepted);
}

void TFormChangeId::reject()
{
    Button1Click(this);
}
