// Where a benchmark writes its fixtures: a temporary folder of the process, gone at its end.
#pragma once

#include <QTemporaryDir>

namespace varnot::bench {

inline QTemporaryDir& scratch() {
    static QTemporaryDir dir;
    return dir;
}

}  // namespace varnot::bench
