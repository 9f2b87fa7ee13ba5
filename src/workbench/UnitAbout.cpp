/*
 * Builds the modal about dialog in code and fills its version line each time it is shown. The show
 * event calls FormShow, which takes its text from GetFileVersionString: the program's version
 * resource plus the executable's file age. One vertical layout with a fixed size constraint sizes
 * the dialog to its contents, and the handlers run inside platform::Guarded.
 */
#include "workbench/UnitAbout.h"

#include "platform/core/Files.h"
#include "platform/core/TextConv.h"
#include "platform/qt/Application.h"
#include "platform/qt/Latin1.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Stays null until the dialog is made; ProgramWindows::About sets it on first use and clears it
// before destroying the dialog.
TFormAbout* FormAbout = nullptr;

TFormAbout::TFormAbout(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(QStringLiteral("About"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(4);

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(QPixmap(QStringLiteral(":/logo.png")));
    layout->addWidget(Image2, 0, Qt::AlignHCenter);
    layout->addSpacing(12);

    const char* lines[] = {"Tarvo Lighting Controls GmbH", "Lichtweg 12", "12345 Musterstadt", "Germany",
                           "support@tarvo.example", "www.tarvo.example"};
    // These are pointers to the member fields, so the loop both creates each label and stores it
    // in its field. Both arrays must keep the length 6 that the loop counts to.
    QLabel** labels[] = {&Label1, &Label2, &Label3, &Label4, &Label5, &Label6};
    for (int i = 0; i < 6; ++i) {
        *labels[i] = new QLabel(QString::fromLatin1(lines[i]), this);
        (*labels[i])->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        layout->addWidget(*labels[i]);
    }
    layout->addSpacing(12);
    Label7 = new QLabel(QStringLiteral("Version"), this);
    Label7->setObjectName(QStringLiteral("Label7"));
    layout->addWidget(Label7);
    layout->addSpacing(12);

    Button1 = new QPushButton(QStringLiteral("Close"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    layout->addWidget(Button1, 0, Qt::AlignRight);
    connect(Button1, &QPushButton::clicked, this,
            [this] { platform::Guarded([this] { Button1Click(Button1); }); });
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TFormAbout::showEvent(QShowEvent* event)
{
    // The base handling runs first, then the version text is rebuilt on every showing, not only
    // the first.
    QDialog::showEvent(event);
    platform::Guarded([this] { FormShow(this); });
}

void TFormAbout::FormShow(QObject*)
{
    Label7->setText(platform::ToQ("Version: " + GetFileVersionString()));
}

void TFormAbout::Button1Click(QObject*)
{
    close();
}

std::string TFormAbout::QueryVersionValue(const platform::VersionBlock& block, const std::string& keyPath,
                                          const std::string& valueName)
{
    // The two parts are joined with a backslash, and a value the block lacks yields an empty
    // string rather than an error.
    return platform::QueryString(block, keyPath + "\\" + valueName).value_or("");
}

std::string TFormAbout::GetFileVersionString()
{
    const std::string file = platform::Application::Instance().ExeName();
    if (!platform::FileExists(file)) return "File not Found";

    const platform::VersionBlock block = platform::ProgramVersionBlock();
    std::string text;
    if (const auto translation = platform::QueryTranslation(block)) {
        // The translation's two numbers, each written as four hex digits and joined, name the
        // string table in which FileVersion is looked up.
        const std::string keyPath = "\\StringFileInfo\\" + platform::IntToHex(translation->first, 4) +
                                    platform::IntToHex(translation->second, 4);
        text = QueryVersionValue(block, keyPath, "FileVersion");
    } else {
        text = "unknown Version";
    }
    // When FileAgeText has no value, the parentheses are left empty.
    return text + " (" + platform::FileAgeText(file).value_or("") + ")";
}
