#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

#include <QTextDocument>

// 文字数 of a document, kept up to date as it changes: each paragraph's count is kept, and a
// change recounts only the paragraphs it touched, so one key in a big document costs one
// paragraph. Characters are code points; line ends and embedded objects are not characters;
// blanks are the white space characters (the full-width blank included).
class CharacterCount final : public QObject {
    Q_OBJECT
public:
    struct Counts {
        qint64 characters = 0;
        qint64 blanks = 0;
        qint64 nonBlank() const { return characters - blanks; }
        Counts &operator+=(const Counts &o)
        {
            characters += o.characters;
            blanks += o.blanks;
            return *this;
        }
        Counts &operator-=(const Counts &o)
        {
            characters -= o.characters;
            blanks -= o.blanks;
            return *this;
        }
        bool operator==(const Counts &) const = default;
    };

    explicit CharacterCount(QObject *parent = nullptr);

    // Counts the document whole and follows its changes; nullptr stops following.
    void setDocument(QTextDocument *document);
    QTextDocument *document() const { return m_document; }
    Counts total() const { return m_total; }
    // The characters between two document positions.
    Counts range(int from, int to) const;
    // The counts of a piece of text.
    static Counts of(QStringView text);

private:
    void contentsChange(int position, int removed, int added);
    void countAll();

    QPointer<QTextDocument> m_document;
    std::vector<Counts> m_blocks; // per paragraph, in document order
    Counts m_total;
};
