#include "platform/ui/SymbolImage.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

#include <utility>

namespace platform::ui {
namespace {

constexpr const char* iconFontPath = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

struct Symbol {
    const char16_t* name;
    char32_t codePoint; // Material Icons glyph
};

// The one table from system-symbol names to icon-font glyphs.
constexpr Symbol symbols[] = {
    {u"list.bullet.rectangle", 0xe0ee},   // list_alt
    {u"tv", 0xe333},                      // tv
    {u"calendar", 0xe935},                // calendar_today
    {u"gearshape", 0xe8b8},               // settings
    {u"play.tv.fill", 0xe639},            // live_tv
    {u"calendar.badge.clock", 0xe616},    // event_note
    {u"lock.shield.fill", 0xe32a},        // security
    {u"star.fill", 0xe838},               // star
    {u"envelope.fill", 0xe0be},           // email
    {u"lock.doc.fill", 0xea17},           // policy
    {u"doc.text.fill", 0xe873},           // description
    {u"globe", 0xe894},                   // language
    {u"chevron.left", 0xe5cb},            // chevron_left
    {u"chevron.right", 0xe5cc},           // chevron_right
    {u"chevron.up.chevron.down", 0xe5d7}, // unfold_more
    {u"checkmark", 0xe5ca},               // check
    {u"xmark", 0xe5cd},                   // close
    {u"square.and.arrow.up", 0xe6b8},     // ios_share
    {u"doc.on.doc", 0xe14d},              // content_copy
    {u"link", 0xe157},                    // link
    {u"safari", 0xe89e},                  // open_in_new
    {u"exclamationmark.triangle.fill", 0xe002}, // warning
};

QString iconFontFamily()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(iconFontPath));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            qWarning("Icon font missing: %s", iconFontPath);
            return QStringLiteral("Material Icons");
        }
        return families.first();
    }();
    return family;
}

QString glyphText(const QString& name)
{
    const auto codePoint = symbolCodePoint(name);
    if (!codePoint) {
        qWarning("Unknown symbol: %s", qPrintable(name));
        return {};
    }
    return QString::fromUcs4(&*codePoint, 1);
}

void drawSymbol(QPainter& painter, const QRect& rect, const QString& name, int pixelSize, const QColor& color)
{
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(symbolFont(pixelSize));
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, glyphText(name));
}

} // namespace

std::optional<char32_t> symbolCodePoint(QStringView name)
{
    for (const Symbol& symbol : symbols) {
        if (name == QStringView(symbol.name)) {
            return symbol.codePoint;
        }
    }
    return std::nullopt;
}

QStringList symbolNames()
{
    QStringList names;
    for (const Symbol& symbol : symbols) {
        names.append(QString::fromUtf16(symbol.name));
    }
    return names;
}

QFont symbolFont(int pixelSize)
{
    QFont font(iconFontFamily());
    font.setPixelSize(pixelSize);
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

QIcon symbolIcon(const QString& name, const QColor& color, int pixelSize)
{
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(pixelSize, pixelSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    drawSymbol(painter, QRect(0, 0, pixelSize, pixelSize), name, pixelSize, color);
    painter.end();
    return QIcon(pixmap);
}

SymbolImage::SymbolImage(QString name, int pixelSize, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), pixelSize_(pixelSize)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolImage::setName(const QString& name)
{
    if (name != name_) {
        name_ = name;
        update();
    }
}

void SymbolImage::setColor(std::optional<QColor> color)
{
    color_ = std::move(color);
    update();
}

void SymbolImage::setPixelSize(int pixelSize)
{
    pixelSize_ = pixelSize;
    updateGeometry();
    update();
}

QSize SymbolImage::sizeHint() const
{
    return {pixelSize_, pixelSize_};
}

void SymbolImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawSymbol(painter, rect(), name_, pixelSize_, color_.value_or(palette().color(QPalette::WindowText)));
}

} // namespace platform::ui
