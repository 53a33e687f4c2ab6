/*
 * Keeps a statement's UTF-8 bytes and the byte ranges of its markers, which findPlaces recomputes
 * each time the text changes. FillInto then copies the text between places and lets the callback
 * write each marker's literal.
 */
#include "store/MarkedText.h"

#include "store/MarkerScan.h"
#include "store/Utf8.h"

namespace tw {

MarkedText::MarkedText(QByteArrayView utf8)
    : utf8_(utf8.begin(), utf8.end()) {
    findPlaces();
}

void MarkedText::SetLines(const QStringList &lines) {
    // Sized for the longest possible encoding plus CR LF per line, then cut to what WriteUtf8
    // actually produced.
    qsizetype most = 0;
    for (const QString &line : lines) {
        most += Utf8Room(line.size()) + 2;
    }
    utf8_.resize(most);
    char *const begin = utf8_.data();
    char *end = begin;
    for (const QString &line : lines) {
        end = WriteUtf8(end, line);
        *end++ = '\r';
        *end++ = '\n';
    }
    utf8_.resize(end - begin);
    findPlaces();
}

void MarkedText::findPlaces() {
    places_.clear();
    markerscan::scanMarkers(utf8_.constData(), utf8_.size(),
                            [this](qsizetype position, qsizetype length) {
                                places_.push_back(Place{position, position + length});
                            });
}

QByteArray MarkedText::Filled(const AppendLiteral &appendLiteral) const {
    if (places_.empty()) {
        return Utf8().toByteArray();
    }
    QByteArray out;
    FillInto(out, appendLiteral);
    return out;
}

void MarkedText::FillInto(QByteArray &out, const AppendLiteral &appendLiteral) const {
    // The room guess is the text plus 16 bytes per marker; the writer grows when literals are
    // longer.
    ByteWriter writer(out, utf8_.size() + 16 * static_cast<qsizetype>(places_.size()));
    const QByteArrayView text = Utf8();
    qsizetype from = 0;
    for (const Place &place : places_) {
        writer.Put(text.sliced(from, place.begin - from));
        appendLiteral(writer, NameAt(place));
        from = place.end;
    }
    writer.Put(text.sliced(from));
}

} // namespace tw
