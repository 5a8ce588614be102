#include "console/PortComboBox.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QWheelEvent>
#include <algorithm>

namespace {

constexpr int DescriptionRole = Qt::UserRole + 1;

// Draws an item of the open list as its name and, after it, dimmer, its description.
class TPortItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const QString description = index.data(DescriptionRole).toString();
        if (description.isEmpty())
            return;
        const int nameWidth = option.fontMetrics.horizontalAdvance(index.data(Qt::DisplayRole).toString());
        const QRect room = option.rect.adjusted(nameWidth + Gap(option), 0, -Gap(option) / 2, 0);
        painter->save();
        QColor dim = option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                 : QPalette::Text);
        dim.setAlpha(150);
        painter->setPen(dim);
        painter->drawText(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          option.fontMetrics.elidedText(description, Qt::ElideRight, room.width()));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QString description = index.data(DescriptionRole).toString();
        if (!description.isEmpty())
            size.rwidth() += 2 * Gap(option) + option.fontMetrics.horizontalAdvance(description);
        return size;
    }

private:
    static int Gap(const QStyleOptionViewItem& option) { return option.fontMetrics.horizontalAdvance("    "); }
};

}  // namespace

TPortComboBox::TPortComboBox(QWidget* parent) : QComboBox(parent)
{
    // Reached with Tab like the buttons; a click does not take the focus from them.
    setFocusPolicy(Qt::TabFocus);
    setItemDelegate(new TPortItemDelegate(this));
}

void TPortComboBox::SetPorts(const std::vector<TPortListEntry>& ports, const QString& reason)
{
    // Filling an empty list would select its first name; the list starts without a selection.
    const QSignalBlocker quiet(this);
    clear();
    for (const TPortListEntry& port : ports) {
        addItem(port.Name);
        setItemData(count() - 1, port.Description, DescriptionRole);
        setItemData(count() - 1, port.Description, Qt::ToolTipRole);
    }
    if (ports.empty() && !reason.isEmpty()) {
        addItem(reason);
        setItemData(0, reason, Qt::ToolTipRole);
        if (auto* items = qobject_cast<QStandardItemModel*>(model()))
            items->item(0)->setFlags(Qt::NoItemFlags);
    }
    setCurrentIndex(-1);
    // The open list is as wide as its widest entry, the box keeps its place and size.
    view()->setMinimumWidth(std::max(width(), view()->sizeHintForColumn(0) + 8));
}

void TPortComboBox::mousePressEvent(QMouseEvent* event)
{
    emit MouseDown();
    QComboBox::mousePressEvent(event);
}

void TPortComboBox::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_F4:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit KeyboardOpen();
        showPopup();
        return;
    default:
        // Typed letters would pick a port by its name without the press that disconnects
        // first; they, Escape and the jog keys go to the window.
        event->ignore();
    }
}

void TPortComboBox::paintEvent(QPaintEvent* event)
{
    QComboBox::paintEvent(event);
    if (currentIndex() >= 0)
        return;
    QPainter painter(this);
    painter.setPen(HintColor());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, HintText());
}

void TPortComboBox::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}
