// SPDX-License-Identifier: GPL-3.0-or-later
// The "terminal" of the Wayland tests: an ordinary window that writes to a
// log each time it gains ("focus") or loses ("blur") the keyboard focus and
// each key it receives, so that a test can tell that a key meant for the
// show reached nobody else.
// Usage: lumenfold-key-witness LOG
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QWidget>

namespace {

class TWitness : public QWidget {
public:
    explicit TWitness(const QString& log) : FLog(log)
    {
        setWindowTitle("key-witness");
        FLog.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
    }

protected:
    void focusInEvent(QFocusEvent*) override { Write("focus\n"); }
    void focusOutEvent(QFocusEvent*) override { Write("blur\n"); }
    void keyPressEvent(QKeyEvent* event) override { Write("key " + event->text().toUtf8() + "\n"); }

private:
    void Write(const QByteArray& line) { FLog.write(line); }
    QFile FLog;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    TWitness witness(QString::fromLocal8Bit(argv[1]));
    witness.setFocusPolicy(Qt::StrongFocus);
    witness.resize(300, 200);
    witness.show();
    return app.exec();
}
