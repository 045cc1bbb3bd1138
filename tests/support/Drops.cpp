/*
 * Builds a URI list and plays a whole drag synchronously with sendEvent, recording after each
 * event whether the widget accepted it. One QMimeData on the stack serves all three events, so it
 * must outlive them.
 */
#include "support/Drops.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QMimeData>

namespace testdrops {

QByteArray UriList(const std::vector<std::string>& paths) {
    QByteArray out;
    for (const std::string& path : paths)
        out += "file://" + QByteArray::fromStdString(path).toPercentEncoding("/") + "\r\n";
    return out;
}

Answer Drop(QWidget& target, const QByteArray& uriList, Qt::DropActions offered) {
    QMimeData data;
    data.setData("text/uri-list", uriList);
    const QPoint at(target.width() / 2, target.height() / 2);
    Answer answer;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &enter);
    answer.enterTaken = enter.isAccepted();
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &move);
    answer.moveTaken = move.isAccepted();
    QDropEvent drop(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &drop);
    answer.dropTaken = drop.isAccepted();
    // The action is read after delivery, since the widget may have changed it while handling the
    // drop.
    answer.dropAction = drop.dropAction();
    // Work that the drop handler posted runs before the answer is returned, while data still
    // exists.
    QCoreApplication::sendPostedEvents();
    return answer;
}

}  // namespace testdrops
