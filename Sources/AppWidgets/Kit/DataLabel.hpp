// The label of every screen. Its text is always plain: a name, an error or any other text from data shows
// exactly as written, never as markup, a link or an image, whatever characters it holds.
#pragma once

#include <QtWidgets/QLabel>

namespace orvella {

class DataLabel : public QLabel {
    Q_OBJECT

public:
    explicit DataLabel(QWidget* parent = nullptr);
    explicit DataLabel(const QString& text, QWidget* parent = nullptr);
};

} // namespace orvella
