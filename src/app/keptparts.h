#pragma once

class DialogService;
class QString;
class QTextDocument;
class QWidget;

// Before Save writes over the file a document came from: when that file held parts the editor
// neither shows nor keeps, the user hears which, and may save under another name instead.
enum class LosingPartsChoice { Save, SaveAs, Cancel };
LosingPartsChoice askBeforeLosingParts(DialogService &dialogs, QWidget *owner, const QTextDocument &doc,
                                       const QString &fileName);
