#pragma once

#include <QString>
#include <cstdint>

class QDateTime;
class QFileDialog;

// Qt's own file dialog as a Bulgarian reader expects it whatever the system's language: the
// sizes, kinds and dates of its columns in Bulgarian (Qt takes them from the system's
// language, which the translation does not reach), and at its opening size every column
// title and every entry of the side bar whole. Called before the dialog is shown.
void make_file_dialog_bulgarian(QFileDialog& dialog);

// The texts of the columns, as the dialog shows them.
QString file_size_text(std::int64_t bytes);
QString file_date_text(const QDateTime& modified);
