#pragma once
// Routes by exact path and method. A GET route answers HEAD too (the connection drops the body);
// another method on a known path gets 405 with an Allow header, an unknown path 404, both
// without a body.

#include <map>
#include <string>
#include <vector>

#include <gatekit/web/http.hpp>

namespace gatekit::web {

class Router {
 public:
  Router& get(std::string path, Handler handler) {
    return route(http::verb::get, std::move(path), std::move(handler));
  }
  Router& post(std::string path, Handler handler) {
    return route(http::verb::post, std::move(path), std::move(handler));
  }
  // One method on one path; a path given twice for one method is a programming error
  // (std::logic_error).
  Router& route(http::verb method, std::string path, Handler handler);
  // Every method on this path goes to `handler`.
  Router& any(std::string path, Handler handler);

  // Takes over the routes of `other`, with the layers already on them. The paths must be
  // disjoint (std::logic_error otherwise).
  Router& merge(Router other);
  // Wraps every route registered so far in `layer`; the 404 and 405 answers are not wrapped.
  Router& route_layer(Middleware layer);

  bool empty() const { return m_paths.empty(); }

  // The router as one handler.
  Handler into_handler() &&;

 private:
  struct Path {
    std::map<http::verb, Handler> methods;
    Handler any;  // empty unless the path takes every method
  };
  std::map<std::string, Path, std::less<>> m_paths;
  std::vector<std::string> m_order;
};

}  // namespace gatekit::web
