// Leaks 4243 bytes from inside the event loop, after drawing text (which
// loads the fonts), so the sanitizer run shows that the leak suppressions
// still let a leak of ours through.

#include <QApplication>
#include <QLabel>
#include <QTimer>

namespace {

void* volatile lost = nullptr;

void LeakCanaryAllocation()
{
    lost = new char[4243];
    lost = nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel label("Leak canary 0x0BADBEEF");
    label.show();
    label.grab();
    QTimer::singleShot(0, [] {
        LeakCanaryAllocation();
        QCoreApplication::quit();
    });
    return app.exec();
}
