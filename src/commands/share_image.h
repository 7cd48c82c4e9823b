#pragma once

#include "bridge/command.h"

#include <QString>

namespace quarnel {

// share_prepare_image: Base64 in, Base64 JPEG with its size out.
Outcome shareImageCommand(const QString &base64, qint64 maxEdge, qint64 quality);

}  // namespace quarnel
