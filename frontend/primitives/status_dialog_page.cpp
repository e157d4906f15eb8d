#include "frontend/primitives/status_dialog_page.h"

#include "frontend/primitives/helm_params.h"
#include "frontend/primitives/label_builder.h"

#include <QPainter>
#include <QSvgRenderer>
#include <QSvgWidget>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace Primitives {

namespace {

// Stand-in for the library's CircularWaiting spinner until it lands beside
// this page; then `auto* s = new CircularWaiting(nullptr); s->start();`
// replaces this class. Same look: the outer ring turns clockwise, the inner
// one counter-clockwise, once every 1200 ms.
class WaitingRings : public QWidget {
public:
    WaitingRings()
        : outer(QStringLiteral(":/images/loading_outer"), this)
        , inner(QStringLiteral(":/images/loading_inner"), this)
    {
        const int side = HelmParams::scaled(48);
        setFixedSize(side + 2, side);
        auto* turn = new QVariantAnimation(this);
        turn->setStartValue(0);
        turn->setEndValue(360);
        turn->setDuration(1200);
        turn->setLoopCount(-1);
        connect(turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            angle = value.toInt();
            update();
        });
        turn->start();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const double outerSide = HelmParams::scaled(48);
        const double innerSide = HelmParams::scaled(24);
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(angle);
        outer.render(&painter, QRectF(-outerSide / 2, -outerSide / 2, outerSide, outerSide));
        painter.rotate(-2.0 * angle);
        inner.render(&painter, QRectF(-innerSide / 2, -innerSide / 2, innerSide, innerSide));
    }

private:
    QSvgRenderer outer;
    QSvgRenderer inner;
    int angle = 0;
};

QWidget* makePicture(StatusDialogPage::StatusType type)
{
    const char* name = nullptr;
    switch (type) {
    case StatusDialogPage::Waiting:
        return new WaitingRings();
    case StatusDialogPage::Success:
        name = ":/images/status_success";
        break;
    case StatusDialogPage::Failed:
        name = ":/images/status_failed";
        break;
    case StatusDialogPage::Warning:
        name = ":/images/warning_circle";
        break;
    default:
        return nullptr;
    }
    auto* picture = new QSvgWidget(QString::fromLatin1(name));
    picture->setFixedSize(HelmParams::scaled(48), HelmParams::scaled(48));
    return picture;
}

Label* makeLabel(int colorId, int weight, const QString& text)
{
    return LabelBuilder()
        .text(text)
        .alignment(Qt::AlignHCenter | Qt::AlignVCenter)
        .colorId(colorId)
        .pixelSize(HelmParams::scaled(14))
        .weight(weight)
        .wordWrap(true)
        .build();
}

} // namespace

StatusDialogPage::StatusDialogPage(const QString& header, const Status& status, QWidget* parent)
    : DialogPage({header, QString()}, parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* content = new QWidget(this);
    contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(pageContentMargins());
    contentLayout->setSpacing(0);
    contentLayout->addStretch(1);
    picture_ = makePicture(status.type);
    if (picture_ != nullptr) {
        contentLayout->addWidget(picture_, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    }
    contentLayout->addSpacing(HelmParams::scaled(12));
    if (!status.title.isEmpty()) {
        title_ = makeLabel(1, 63, status.title);
        contentLayout->addWidget(title_, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    }
    text_ = makeLabel(2, 50, status.text);
    contentLayout->addWidget(text_, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    contentLayout->addStretch(1);
    setContent(content);
}

QWidget* StatusDialogPage::picture() const
{
    return picture_;
}

Label* StatusDialogPage::titleLabel() const
{
    return title_;
}

Label* StatusDialogPage::textLabel() const
{
    return text_;
}

} // namespace Primitives
