#pragma once

#include "store/ByteWriter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>
#include <QVarLengthArray>
#include <functional>
#include <span>

namespace tw {

// A statement as UTF-8 and where its markers stand in it, found once and filled in as often
// as the values change.
class MarkedText {
public:
    struct Place {
        qsizetype begin = 0; // of the colon, in bytes
        qsizetype end = 0;   // past the name
    };

    MarkedText() = default;
    explicit MarkedText(QByteArrayView utf8);
    // Takes the lines as the text, in UTF-8, each followed by CR LF, over the text held before.
    void SetLines(const QStringList &lines);

    QByteArrayView Utf8() const { return QByteArrayView(utf8_.constData(), utf8_.size()); }
    std::span<const Place> Places() const {
        return {places_.constData(), std::size_t(places_.size())};
    }
    // The marker's name as written, without its colon.
    QByteArrayView NameAt(const Place &place) const {
        return Utf8().sliced(place.begin + 1, place.end - place.begin - 1);
    }

    // The text with every marker replaced by what appendLiteral(out, name) writes to out.
    using AppendLiteral = std::function<void(ByteWriter &out, QByteArrayView name)>;
    QByteArray Filled(const AppendLiteral &appendLiteral) const;
    // The same written over what `out` held, in its buffer.
    void FillInto(QByteArray &out, const AppendLiteral &appendLiteral) const;

private:
    void findPlaces();

    QVarLengthArray<char, 1024> utf8_; // most statements fit in place
    QVarLengthArray<Place, 8> places_;
};

} // namespace tw
