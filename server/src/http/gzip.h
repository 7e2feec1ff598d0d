#pragma once
// gzip for large answers (report lists), when the client says it takes it.
#include "http/message.h"

namespace velmor::http {

// Whether Accept-Encoding takes gzip: "gzip" or "*" without a q of 0.
bool accepts_gzip(const Request& req);

// Compresses the answer's body when the request takes gzip, and names Accept-Encoding
// in Vary either way, so a cache never hands the compressed answer to a client that
// did not ask for it.
void gzip_if_accepted(const Request& req, Response& res);

}  // namespace velmor::http
