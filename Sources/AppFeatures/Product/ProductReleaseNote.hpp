// One row of the app's release history, shown as written (not translated).
#pragma once

#include <QtCore/QString>

namespace orvella {

struct ProductReleaseNote {
    // Three dot-separated numbers; unique within the history and the row's identity in lists.
    QString version;
    // One sentence on what the release brought.
    QString summary;

    friend bool operator==(const ProductReleaseNote&, const ProductReleaseNote&) = default;
};

} // namespace orvella
