// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/OptionDialog.h"

#include "platform/qt/ErrorBox.h"
#include "settings/Settings.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace lf {

// Builds the options window in code, fills its controls from the stored settings and writes them
// back when the user accepts. The constructor sets up the form, makes the controls, links the
// focus order and connects the signals, then loads the stored values last, because loading needs
// the finished controls. From then on the checked buttons, slider positions and check box are the
// only copy of the choices. The captions under the sliders are rebuilt from the slider values, and
// saving reads the controls directly. Leaving by Cancel or Escape writes nothing.
TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent) : QGroupBox(caption, parent)
{
    for (const QString& item : items) {
        auto* b = new QRadioButton(item, this);
        // Both groups of the dialog use the same item texts, so a lookup by this name finds the
        // right button only when it starts at the group.
        b->setObjectName(item);
        FButtons.push_back(b);
    }
}

// The buttons share a parent, so Qt keeps at most one checked and the first hit is the answer.
int TRadioGroup::ItemIndex() const
{
    for (int i = 0; i < Count(); ++i)
        if (FButtons[i]->isChecked())
            return i;
    return -1;
}

// A negative index, or a group without items, leaves the selection as it was. With two items, a
// stored 7 becomes min(7, 1) = 1 and checks the second.
void TRadioGroup::SetItemIndex(int index)
{
    if (index >= 0 && Count() > 0)
        FButtons[std::min(index, Count() - 1)]->setChecked(true);
}

TBevel::TBevel(QWidget* parent) : QWidget(parent)
{
    // It only draws; the buttons lying on it take the clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// A dark line directly above a light one reads as a groove. The rest of the widget's area stays
// unpainted.
void TBevel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(0, 0, width() - 1, 0);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(0, 1, width() - 1, 1);
}

namespace {

// The parent owns the new widget and deletes it, so the plain pointers kept in the dialog need no
// cleanup. The position is relative to that parent, not to the dialog.
template <class T>
T* Make(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* w = new T(parent);
    w->setObjectName(QLatin1String(name));
    w->setGeometry(left, top, width, height);
    return w;
}

// The items' indexes are the order codes the groups stand for.
static_assert(SettingInfo(TSetting::PhotoSeq).Min == OrderCode(TOrder::Random) &&
              SettingInfo(TSetting::PhotoSeq).Max == OrderCode(TOrder::Forward) &&
              SettingInfo(TSetting::EffectSeq).Min == OrderCode(TOrder::Random) &&
              SettingInfo(TSetting::EffectSeq).Max == OrderCode(TOrder::Forward));

// The order of the captions matters: a button's index is stored as the order code. The rows span
// 14 to 45 and 45 to 76, inside the box's height of 81. One button is checked from the start, so
// ItemIndex has a selection to report.
TRadioGroup* MakeRadioGroup(QWidget* parent, const char* name, const QString& caption, int left, int top,
                            const TSettingInfo& order)
{
    auto* g = new TRadioGroup(caption, {QStringLiteral("Random"), QStringLiteral("Wrap around")}, parent);
    g->setObjectName(QLatin1String(name));
    g->setGeometry(left, top, 185, 81);
    // Two rows sharing the room under the caption, as a radio group lays
    // out its items.
    for (int i = 0; i < g->Count(); ++i)
        g->Button(i)->setGeometry(8, 14 + i * 31, 175, 31);
    g->SetItemIndex(order.Default);
    return g;
}

QSlider* MakeTrackBar(QWidget* parent, const char* name, const TSettingInfo& delay)
{
    auto* t = Make<QSlider>(parent, name, 16, 24, 150, 33);
    t->setOrientation(Qt::Horizontal);
    // The range comes before the value, since a slider forces its value into the range it has at
    // that moment.
    t->setRange(delay.Min, delay.Max);
    t->setValue(delay.Default);
    t->setSingleStep(1);
    t->setPageStep(2);
    t->setTickInterval(1);
    t->setTickPosition(QSlider::TicksBelow);
    return t;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, int width)
{
    auto* l = Make<QLabel>(parent, name, 24, 56, width, 13);
    l->setText(caption);
    return l;
}

// The width given to MakeLabel lasts only until the first call here. Without the resize, "10
// seconds" could be cut off in a label sized for one digit.
void SetCaption(QLabel* label, const QString& caption)
{
    label->setText(caption);
    label->adjustSize(); // labels size themselves to their text
}

} // namespace

TdlgOption::TdlgOption(QWidget* parent) : QDialog(parent)
{
    SetUpForm();
    CreateControls();
    ChainTabOrder();
    connect(tbarSlideDelay, &QSlider::valueChanged, this, [this] { tbarSlideDelayChange(); });
    connect(tbarEffectDelay, &QSlider::valueChanged, this, [this] { tbarEffectDelayChange(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { RunHandler([this] { BitBtn2Click(); }); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { RunHandler([this] { BitBtn1Click(); }); });

    FormCreate();

    // On a 1920 by 1080 screen at the origin the centers are (959, 539) and (196, 133), so the
    // dialog goes to (763, 406). Without a screen the placement is left to the platform.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TdlgOption::SetUpForm()
{
    setObjectName(QStringLiteral("dlgOption"));
    setWindowTitle(QStringLiteral("Screen Saver"));
    // CustomizeWindowHint drops the default decorations, so the title bar gets just the parts
    // listed here.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(393, 268);
    // The dialog was laid out for an 8 pt (11 pixel) sans serif font.
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(11);
    setFont(f);
}

void TdlgOption::CreateControls()
{
    GroupBox2 = Make<QGroupBox>(this, "GroupBox2", 200, 8, 185, 81);
    GroupBox2->setTitle(QStringLiteral("Slide Show Delay:"));
    RGEffect = MakeRadioGroup(this, "RGEffect", QStringLiteral("Effect Show Sequence:"), 8, 96,
                              SettingInfo(TSetting::EffectSeq));
    RGSlide =
        MakeRadioGroup(this, "RGSlide", QStringLiteral("Slide Show Sequence:"), 8, 8, SettingInfo(TSetting::PhotoSeq));
    GroupBox1 = Make<QGroupBox>(this, "GroupBox1", 200, 96, 185, 81);
    GroupBox1->setTitle(QStringLiteral("Effect Show Delay:"));
    cbPlayMusic = Make<QCheckBox>(this, "cbPlayMusic", 8, 189, 97, 17);
    cbPlayMusic->setText(QStringLiteral("Play Music"));
    cbPlayMusic->setChecked(SettingInfo(TSetting::PlaySound).Default != 0);
    // Made before the two buttons, which lie within its area: later siblings stack on top.
    Bevel1 = Make<TBevel>(this, "Bevel1", 8, 216, 377, 50);
    BitBtn1 = Make<QPushButton>(this, "BitBtn1", 304, 232, 75, 25);
    BitBtn1->setText(QStringLiteral("Cancel"));
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    BitBtn2 = Make<QPushButton>(this, "BitBtn2", 224, 232, 75, 25);
    BitBtn2->setText(QStringLiteral("OK"));
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    BitBtn2->setDefault(true);
    tbarSlideDelay = MakeTrackBar(GroupBox2, "tbarSlideDelay", SettingInfo(TSetting::PhotoDelay));
    // The labels' first captions are the form's own; FormCreate puts the
    // loaded delays in them at once.
    Label1 = MakeLabel(GroupBox2, "Label1", QStringLiteral("5 seconds"), 49);
    tbarEffectDelay = MakeTrackBar(GroupBox1, "tbarEffectDelay", SettingInfo(TSetting::EffectDelay));
    Label2 = MakeLabel(GroupBox1, "Label2", QStringLiteral("40 milliseconds"), 71);
}

void TdlgOption::ChainTabOrder()
{
    // Tab order of the siblings: GroupBox2, RGEffect, RGSlide, GroupBox1,
    // cbPlayMusic, BitBtn1, BitBtn2.
    QWidget* chain[] = {tbarSlideDelay,
                        RGEffect->Button(0),
                        RGEffect->Button(1),
                        RGSlide->Button(0),
                        RGSlide->Button(1),
                        tbarEffectDelay,
                        cbPlayMusic,
                        BitBtn1,
                        BitBtn2};
    // Linked front to back, as each call places its second widget right after its first.
    for (size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(chain[i - 1], chain[i]);
    tbarSlideDelay->setFocus();
}

void TdlgOption::FormCreate()
{
    const TSettings s = LoadSettings();
    RGSlide->SetItemIndex(s.PhotoSeq);
    RGEffect->SetItemIndex(s.EffectSeq);
    // A stored delay of 60 shows as 10, the slider's maximum, and OK then writes 10 back.
    tbarSlideDelay->setValue(std::clamp(s.PhotoDelay, tbarSlideDelay->minimum(), tbarSlideDelay->maximum()));
    // Called directly because setValue signals only a change: a stored delay equal to the default
    // already set would leave the form's first caption standing.
    tbarSlideDelayChange();
    tbarEffectDelay->setValue(std::clamp(s.EffectDelay, tbarEffectDelay->minimum(), tbarEffectDelay->maximum()));
    tbarEffectDelayChange();
    cbPlayMusic->setChecked(s.PlaySound);
}

void TdlgOption::tbarSlideDelayChange()
{
    SetCaption(Label1, QStringLiteral("%1 seconds").arg(tbarSlideDelay->value()));
}

void TdlgOption::tbarEffectDelayChange()
{
    // The slider counts steps, so position 4 reads as 4 * 10 = 40 milliseconds.
    SetCaption(Label2, QStringLiteral("%1 milliseconds").arg(tbarEffectDelay->value() * EffectDelayUnitMs));
}

void TdlgOption::BitBtn2Click()
{
    // Delays are stored in slider units, so 40 milliseconds is written as 4. SaveSettings raises
    // when the write is refused, and accept is then not reached.
    SaveSettings({.EffectSeq = static_cast<uint8_t>(RGEffect->ItemIndex()),
                  .PhotoSeq = static_cast<uint8_t>(RGSlide->ItemIndex()),
                  .EffectDelay = tbarEffectDelay->value(),
                  .PhotoDelay = tbarSlideDelay->value(),
                  .PlaySound = cbPlayMusic->isChecked()});
    accept();
}

void TdlgOption::BitBtn1Click() { close(); }

void TdlgOption::keyPressEvent(QKeyEvent* e)
{
    // Escape is the Cancel button's key.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        // Going through the button keeps Escape on the same path as a mouse click, RunHandler
        // included.
        BitBtn1->click();
        return;
    }
    // Enter is handled here by QDialog, which clicks the default button: OK, unless another push
    // button has the focus.
    QDialog::keyPressEvent(e);
}

} // namespace lf
