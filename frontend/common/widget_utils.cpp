/*
 * Layout helpers that swap or empty widgets through Qt's deferred deletion, and a clipboard
 * setter; replaceWidget and clearLayout use deleteLater so the removed widgets outlive the event
 * now being handled.
 */
#include "frontend/common/widget_utils.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLayout>
#include <QLayoutItem>
#include <QWidget>

void replaceWidget(QLayout* layout, QWidget*& current, QWidget* replacement)
{
    // The returned item, which held `current`, is the caller's to delete; the replacement gets a
    // new item of its own.
    QLayoutItem* item = layout->replaceWidget(current, replacement, Qt::FindChildrenRecursively);
    current->hide();
    current->deleteLater();
    delete item;
    current = replacement;
}

void clearLayout(QLayout* layout)
{
    if (layout == nullptr) {
        return;
    }
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QLayout* child = item->layout()) {
            clearLayout(child);
            child->deleteLater();
        }
        if (QWidget* widget = item->widget()) {
            widget->deleteLater();
        }
        delete item;
    }
}

void copyToClipboard(const std::string& text)
{
    QGuiApplication::clipboard()->setText(QString::fromStdString(text), QClipboard::Clipboard);
}
