// The one tool table: every tool module's rows, joined. A new module adds its line here, in
// the order of the modules; a new tool goes into its module's rows only.

#include <tixhub/server/server.hpp>
#include <tixhub/tools/agile.hpp>
#include <tixhub/tools/articles.hpp>
#include <tixhub/tools/projects.hpp>
#include <tixhub/tools/server.hpp>
#include <tixhub/tools/users.hpp>

namespace tixhub::server {

const ToolTable& TixhubServer::tool_router() {
  static const ToolTable table({
      tools::server::rows(),
      tools::projects::rows(),
      tools::articles::rows(),
      tools::agile::rows(),
      tools::users::rows(),
  });
  return table;
}

}  // namespace tixhub::server
