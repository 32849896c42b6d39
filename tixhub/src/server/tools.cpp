// The one tool table: every tool module's rows, joined. A new module adds its line here, in
// the order of the modules; a new tool goes into its module's rows only.

#include <tixhub/server/server.hpp>
#include <tixhub/tools/agile.hpp>
#include <tixhub/tools/articles.hpp>
#include <tixhub/tools/comments.hpp>
#include <tixhub/tools/issues/activities.hpp>
#include <tixhub/tools/issues/attachments.hpp>
#include <tixhub/tools/issues/fields.hpp>
#include <tixhub/tools/issues/links.hpp>
#include <tixhub/tools/issues/schedule.hpp>
#include <tixhub/tools/issues/search.hpp>
#include <tixhub/tools/issues/timeline.hpp>
#include <tixhub/tools/issues/writes.hpp>
#include <tixhub/tools/projects.hpp>
#include <tixhub/tools/server.hpp>
#include <tixhub/tools/tags.hpp>
#include <tixhub/tools/users.hpp>
#include <tixhub/tools/work_items.hpp>

namespace tixhub::server {

const ToolTable& TixhubServer::tool_router() {
  static const ToolTable table({
      tools::server::rows(),
      tools::issues::search_rows(),
      tools::issues::write_rows(),
      tools::issues::field_rows(),
      tools::issues::schedule_rows(),
      tools::tags::rows(),
      tools::comments::rows(),
      tools::work_items::rows(),
      tools::issues::link_rows(),
      tools::issues::attachment_rows(),
      tools::issues::activity_rows(),
      tools::issues::timeline_rows(),
      tools::projects::rows(),
      tools::articles::rows(),
      tools::agile::rows(),
      tools::users::rows(),
  });
  return table;
}

}  // namespace tixhub::server
