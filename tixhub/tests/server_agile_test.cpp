// The board and sprint tools in-process against the fake YouTrack: reads, the sprint command,
// board creation and deletion with their checks, and the partial board update with its column
// writes and its order of refusals.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tool_cases.hpp"

namespace {

using namespace tool_cases;

// The lookup that turns a board name into an id. It asks for one page of 100 from offset 0; the
// lists served here hold at most two boards, so no second page is expected.
const std::string k_boards = "/api/agiles?fields=id,name&$top=100&$skip=0";
// Projects and sprints are not among these fields; they come from two further requests, which is
// why reading a board takes three. The list is part of the expected path, so a field added to the
// tool's request has to be added here at the same place.
const std::string k_board_fields =
    "id,name,owner(id,login,fullName,email,banned),columnSettings(id,field(id,name),columns(id,"
    "presentation,ordinal,isResolved,wipLimit(id,min,max),fieldValues(id,name,presentation))),"
    "swimlaneSettings(id,$type,enabled,field(id,name),values(id,name,presentation),"
    "defaultCardType(id,name,presentation)),sprintsSettings(id,disableSprints,isExplicit,"
    "explicitQuery,cardOnSeveralSprints,hideSubtasksOfCards,defaultSprint(id,name),"
    "sprintSyncField(id,name)),colorCoding(id,$type,prototype(id,name),projectColors(id,project("
    "id,shortName,name),color(id,background,foreground))),cardSettings(id,fields(id,field(id,"
    "name),presentation)),estimationField(id,name),originalEstimationField(id,name),backlog(id,"
    "name,query),orphansAtTheTop,hideOrphansSwimlane,visibleFor(id,name,ringId),"
    "visibleForProjectBased,updateableBy(id,name,ringId),updateableByProjectBased,status(id,"
    "valid,hasJobs,errors,warnings)";
std::string board_path(const std::string& id) {
  return "/api/agiles/" + id + "?fields=" + k_board_fields;
}
// Neither description nor leader is asked for, so the written board shows them as "" and null.
std::string projects_path(const std::string& id) {
  return "/api/agiles/" + id + "/projects?fields=id,shortName,name,archived&$top=100&$skip=0";
}
// Leaves out archived, which the written sprints nevertheless carry as false.
std::string sprints_path(const std::string& id) {
  return "/api/agiles/" + id + "/sprints?fields=id,name,isCurrent,start,finish&$top=100&$skip=0";
}
// create_board resolves the project names it is given against this list to get the ids it posts.
const std::string k_projects =
    "/api/admin/projects?fields=id,shortName,name,description,archived,leader(id,login,fullName,"
    "email,banned)&$top=100&$skip=0";
// Asked when create_board is given no owner; the id in the answer becomes the owner of the new
// board.
const std::string k_me = "/api/users/me?fields=id,login,fullName,email,banned";
// The login goes into the path unescaped, which suits the plain ones used here. A 404 on this path
// is reported as an unknown user, while a 401 keeps its HTTP text.
std::string user_path(const std::string& login) {
  return "/api/users/" + login + "?fields=id,login,fullName,email,banned";
}

const std::string k_board_list = R"([{"id":"b1","name":"Team"},{"id":"b2","name":"Other"}])";
// The two columns cover both kinds of limit: Open has a null wipLimit, Doing has 1 to 3. Their
// ids, c1 and c2, are what the column writes of update_board must use after finding a column by
// its presentation.
const std::string k_board_record = R"({"id":"b1","name":"Team",
  "owner":{"id":"1-1","login":"jdoe","fullName":"J","email":"j@x","banned":false},
  "columnSettings":{"id":"cs","field":{"id":"f1","name":"State"},"columns":[
    {"id":"c1","presentation":"Open","ordinal":0,"isResolved":false,"wipLimit":null,
     "fieldValues":[{"id":"v1","name":"Open","presentation":"Open"}]},
    {"id":"c2","presentation":"Doing","ordinal":1,"isResolved":false,
     "wipLimit":{"id":"w2","min":1,"max":3},"fieldValues":[]}]},
  "orphansAtTheTop":false,"visibleFor":null})";
const std::string k_board_projects =
    R"([{"id":"0-1","shortName":"PROJ","name":"Project","archived":false}])";
const std::string k_sprints =
    R"([{"id":"s1","name":"Sprint 1","isCurrent":true,"start":1700000000000,"finish":null}])";
// A finish of null stays in the output, unlike the nulls dropped from the board record, and
// archived appears as false though the server did not send it.
const std::string k_sprints_written =
    R"([{"id":"s1","name":"Sprint 1","isCurrent":true,"start":1700000000000,"finish":null,
         "archived":false}])";
// The three reads merged into one object. The null wipLimit of Open and the null visibleFor
// disappear, but orphansAtTheTop stays because false is a value, and the project's leader stays as
// null. Successful create and update cases expect this text too, because those tools end by
// reading the board back. k_sprints_written has to be defined above, as globals in one file are
// initialised from top to bottom.
const std::string k_board_written = R"({"id":"b1","name":"Team",
  "owner":{"id":"1-1","login":"jdoe","fullName":"J","email":"j@x","banned":false},
  "projects":[{"id":"0-1","shortName":"PROJ","name":"Project","description":"","archived":false,
               "leader":null}],
  "sprints":)" + k_sprints_written + R"(,
  "columnSettings":{"id":"cs","field":{"id":"f1","name":"State"},"columns":[
    {"id":"c1","presentation":"Open","ordinal":0,"isResolved":false,
     "fieldValues":[{"id":"v1","name":"Open","presentation":"Open"}]},
    {"id":"c2","presentation":"Doing","ordinal":1,"isResolved":false,
     "wipLimit":{"id":"w2","min":1,"max":3},"fieldValues":[]}]},
  "orphansAtTheTop":false})";

// The reads of read_board for board `id`.
std::vector<Route> board_reads(const std::string& id = "b1",
                               const std::string& record = k_board_record) {
  // The record comes first: when it fails, projects and sprints are not requested, as
  // GetFailedRead expects.
  return {get(board_path(id), record), get(projects_path(id), k_board_projects),
          get(sprints_path(id), k_sprints)};
}
std::vector<Sent> sent_board_reads(const std::string& id = "b1") {
  return {sent_get(board_path(id)), sent_get(projects_path(id)), sent_get(sprints_path(id))};
}

// A braced list cannot tell the compiler what T is, so at least one argument has to be a real
// vector, such as the result of board_reads(). The first is taken by value because it is extended
// and returned.
template <typename T>
std::vector<T> join(std::vector<T> a, const std::vector<T>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Goes with code -32602 and an empty request list: dry_run true is refused before anything is
// sent. dry_run false is accepted, as ListIdAndName shows.
std::string read_only_refusal(const std::string& tool) {
  return "`" + tool +
         "` is a read-only tool and never writes to YouTrack, so `dry_run` does not apply to it; "
         "call it without `dry_run` to get the same result. Pass `dry_run: true` to a mutating "
         "tool (e.g. `apply_command`, `update_issue`, `delete_issue`) to preview a write.";
}
// Replaces the HTTP text when a write is answered with 403, so the server's own body, "no" in
// these cases, does not appear. The action names the step that failed, down to the column.
std::string update_permission(const std::string& action) {
  return "permission denied: " + action +
         " requires the 'Update Project' permission for your YouTrack account";
}
// The ids appear in the order of k_two_teams below. Both reading and deleting stop after the list,
// so an ambiguous name touches no board.
const std::string k_ambiguous =
    "board 'Team' is ambiguous: 2 candidates share that name (b1, b3); this command will not "
    "guess which one you mean";
const std::string k_two_teams = R"([{"id":"b1","name":"Team"},{"id":"b3","name":"Team"}])";

using BoardReadTest = ToolCaseTest;
// One body serves all cases: a Case gives the tool, its arguments, the answers of the fake, the
// requests expected and the reply. Where a tool stops early, the request list shows how far it
// got.
TEST_P(BoardReadTest, Call) {
  run(GetParam());
}

// Names are compared exactly, so "team" and "Team " both miss the board Team and end after the
// list request. An unrequested field such as extra is dropped from the list, and a board with
// neither projects nor sprints leaves both keys out, whereas list_boards and list_sprints answer
// [] when there is nothing. list_sprints needs just the list and the sprints path; it skips the
// board record and its projects. A missing board_name fails while the arguments are parsed, before
// any request.
INSTANTIATE_TEST_SUITE_P(
    Reads, BoardReadTest,
    ::testing::Values(
        Case{"ListIdAndName",
             "list_boards",
             R"({"dry_run":false})",
             {get(k_boards, R"([{"id":"b1","name":"Team","extra":true}])")},
             {sent_get(k_boards)},
             ok(R"([{"id":"b1","name":"Team"}])")},
        Case{
            "ListNone", "list_boards", "{}", {get(k_boards, "[]")}, {sent_get(k_boards)}, ok("[]")},
        Case{"ListRefusesDryRun",
             "list_boards",
             R"({"dry_run":true})",
             {},
             {},
             rpc(-32602, read_only_refusal("list_boards"))},
        Case{"GetReadsEverything", "get_board", R"({"board_name":"Team"})",
             join({get(k_boards, k_board_list)}, board_reads()),
             join({sent_get(k_boards)}, sent_board_reads()), ok(k_board_written)},
        Case{"GetWithoutSprintsOrProjectsLeavesThemOut",
             "get_board",
             R"({"board_name":"Other"})",
             {get(k_boards, k_board_list), get(board_path("b2"), R"({"id":"b2","name":"Other"})"),
              get(projects_path("b2"), "[]"), get(sprints_path("b2"), "[]")},
             join({sent_get(k_boards)}, sent_board_reads("b2")),
             ok(R"({"id":"b2","name":"Other"})")},
        Case{"GetIsCaseSensitive",
             "get_board",
             R"({"board_name":"team"})",
             {get(k_boards, k_board_list)},
             {sent_get(k_boards)},
             rpc(-32603, "board 'team' not found")},
        Case{"GetIsNotTrimmed",
             "get_board",
             R"({"board_name":"Team "})",
             {get(k_boards, k_board_list)},
             {sent_get(k_boards)},
             rpc(-32603, "board 'Team ' not found")},
        Case{"GetAmbiguous",
             "get_board",
             R"({"board_name":"Team"})",
             {get(k_boards, k_two_teams)},
             {sent_get(k_boards)},
             rpc(-32603, k_ambiguous)},
        Case{"GetFailedRead",
             "get_board",
             R"({"board_name":"Team"})",
             {get(k_boards, k_board_list), fail("GET", board_path("b1"), 404, "gone")},
             {sent_get(k_boards), sent_get(board_path("b1"))},
             rpc(-32603, "HTTP 404 from {base}" + board_path("b1") + ": gone")},
        Case{"GetWithoutName",
             "get_board",
             "{}",
             {},
             {},
             bad_arguments("failed to deserialize parameters: missing field `board_name`")},
        Case{"Sprints",
             "list_sprints",
             R"({"board_name":"Team"})",
             {get(k_boards, k_board_list), get(sprints_path("b1"), k_sprints)},
             {sent_get(k_boards), sent_get(sprints_path("b1"))},
             ok(k_sprints_written)},
        Case{"SprintsNone",
             "list_sprints",
             R"({"board_name":"Other"})",
             {get(k_boards, k_board_list), get(sprints_path("b2"), "[]")},
             {sent_get(k_boards), sent_get(sprints_path("b2"))},
             ok("[]")},
        Case{"SprintsUnknownBoard",
             "list_sprints",
             R"({"board_name":"Nope"})",
             {get(k_boards, k_board_list)},
             {sent_get(k_boards)},
             rpc(-32603, "board 'Nope' not found")},
        Case{"SprintsRefuseDryRun",
             "list_sprints",
             R"({"board_name":"Team","dry_run":true})",
             {},
             {},
             rpc(-32602, read_only_refusal("list_sprints"))}),
    case_name);

using SprintWriteTest = ToolCaseTest;
// These cases send a command at most, with no board list before it, so an unknown board or sprint
// is left for YouTrack to refuse.
TEST_P(SprintWriteTest, Call) {
  run(GetParam());
}

// Both names go into the command in braces and untrimmed: " Sprint 12 " becomes { Sprint 12 }.
// Trimming serves just the blank check, which refuses "   " and "\t", board first when both are
// blank. Braces inside a name have to be refused because they would end the quoting: "S} State
// {Fixed" would turn the command into Board {Team} {S} State {Fixed} and add a State change. A dry
// run answers before these checks, so a blank board name passes and is echoed as given.
INSTANTIATE_TEST_SUITE_P(
    SetSprint, SprintWriteTest,
    ::testing::Values(
        Case{
            "NamesGoInUntrimmed",
            "set_issue_sprint",
            R"({"issue_id":"PROJ-7","board_name":"Team Board","sprint_name":" Sprint 12 "})",
            {post("/api/commands", "{}")},
            {sent_post(
                "/api/commands",
                R"({"query":"Board {Team Board} { Sprint 12 }","issues":[{"idReadable":"PROJ-7"}]})")},
            ok(R"({"ok":true,"issue_id":"PROJ-7","board":"Team Board","sprint":" Sprint 12 "})")},
        Case{"BlankBoard",
             "set_issue_sprint",
             R"({"issue_id":"PROJ-7","board_name":"   ","sprint_name":"  "})",
             {},
             {},
             rpc(-32603, "board name is required")},
        Case{"BlankSprint",
             "set_issue_sprint",
             R"({"issue_id":"PROJ-7","board_name":"Team","sprint_name":"\t"})",
             {},
             {},
             rpc(-32603, "sprint name is required")},
        Case{"BraceInASprintName",
             "set_issue_sprint",
             R"({"issue_id":"PROJ-7","board_name":"Team","sprint_name":"S} State {Fixed"})",
             {},
             {},
             rpc(-32603, "sprint name 'S} State {Fixed' cannot contain '{' or '}'")},
        Case{"YouTrackRefusesTheCommand",
             "set_issue_sprint",
             R"({"issue_id":"PROJ-7","board_name":"Team","sprint_name":"Nope"})",
             {fail("POST", "/api/commands", 400, "unknown sprint")},
             {sent_post("/api/commands",
                        R"({"query":"Board {Team} {Nope}","issues":[{"idReadable":"PROJ-7"}]})")},
             rpc(-32603, "HTTP 400 from {base}/api/commands: unknown sprint")},
        Case{"DryRunWhateverTheNames",
             "set_issue_sprint",
             R"({"issue_id":"PROJ-7","board_name":"   ","sprint_name":"S","dry_run":true})",
             {},
             {},
             ok(R"({"dry_run":true,"applied":false,"tool":"set_issue_sprint",
                    "args":"issue_id=PROJ-7 board=    sprint=S"})")},
        Case{"WithoutSprint",
             "set_issue_sprint",
             R"({"issue_id":"PROJ-7","board_name":"Team"})",
             {},
             {},
             bad_arguments("failed to deserialize parameters: missing field `sprint_name`")}),
    case_name);

// A template is appended as &template=scrum, and a blank one adds nothing. The answer carries only
// id and name, so the whole board is then read with three more requests.
const std::string k_create = "/api/agiles?fields=id,name";
const std::string k_me_record =
    R"({"id":"1-1","login":"jdoe","fullName":"J","email":"j@x","banned":false})";
// PROJ is given by short name and Website by full name, so CreateTrimsAndLowerCasesTheTemplate
// covers both ways to match and expects 0-1 and 0-2 in the order asked.
const std::string k_project_list = R"([{"id":"0-1","shortName":"PROJ","name":"Project"},
  {"id":"0-2","shortName":"WEB","name":"Website"}])";

using BoardCreateDeleteTest = ToolCaseTest;
// Creation checks the name, the projects and the template first, without a request. Then come the
// board list, the project list, the owner and last the POST, so a failed lookup leaves nothing
// created: CreateNameInUse stops after the board list, CreateUnknownOwner after the user lookup.
TEST_P(BoardCreateDeleteTest, Call) {
  run(GetParam());
}

// An existing "team" does not block "Team", because the name check is case-sensitive too. The
// project list is requested once for each project named, hence twice for PROJ and Website.
// Deletion succeeds only when a second look at the list no longer shows the board:
// DeleteProvenByTheReread serves two lists in turn, while DeleteStillListed has one that keeps b1,
// so the accepted request is reported as not applied. After a 403 the list is not read again. Dry
// runs answer before validation, so a blank name or an unlisted board passes.
INSTANTIATE_TEST_SUITE_P(
    CreateDelete, BoardCreateDeleteTest,
    ::testing::Values(
        Case{
            "CreateTrimsAndLowerCasesTheTemplate", "create_board",
            R"({"name":"  Team  ","projects":["PROJ"," Website "],"template":"Scrum"})",
            join({get(k_boards, R"([{"id":"b2","name":"team"}])"), get(k_projects, k_project_list),
                  get(k_me, k_me_record),
                  post(k_create + "&template=scrum", R"({"id":"b1","name":"Team"})")},
                 board_reads()),
            join(
                {sent_get(k_boards), sent_get(k_projects), sent_get(k_projects), sent_get(k_me),
                 sent_post(
                     k_create + "&template=scrum",
                     R"({"name":"Team","owner":{"id":"1-1"},"projects":[{"id":"0-1"},{"id":"0-2"}]})")},
                sent_board_reads()),
            ok(k_board_written)},
        Case{"CreateWithOwnerAndBlankTemplate", "create_board",
             R"({"name":"Team","projects":["PROJ"],"owner":"kim","template":"  "})",
             join({get(k_boards, "[]"), get(k_projects, k_project_list),
                   get(user_path("kim"), R"({"id":"1-3","login":"kim"})"),
                   post(k_create, R"({"id":"b1","name":"Team"})")},
                  board_reads()),
             join({sent_get(k_boards), sent_get(k_projects), sent_get(user_path("kim")),
                   sent_post(k_create,
                             R"({"name":"Team","owner":{"id":"1-3"},"projects":[{"id":"0-1"}]})")},
                  sent_board_reads()),
             ok(k_board_written)},
        Case{"CreateBlankName",
             "create_board",
             R"({"name":" ","projects":["PROJ"]})",
             {},
             {},
             rpc(-32603, "board name is required")},
        Case{"CreateNoProjects",
             "create_board",
             R"({"name":"Team","projects":[]})",
             {},
             {},
             rpc(-32603,
                 "at least one --project is required: a board with no project has nothing to draw "
                 "from")},
        Case{"CreateUnknownTemplate",
             "create_board",
             R"({"name":"Team","projects":["PROJ"],"template":" Agile "})",
             {},
             {},
             rpc(-32603, "unknown board template 'agile'; expected one of kanban, scrum")},
        Case{"CreateNameInUse",
             "create_board",
             R"({"name":"Team","projects":["PROJ"]})",
             {get(k_boards, k_board_list)},
             {sent_get(k_boards)},
             rpc(-32603, "board 'Team' already exists (b1)")},
        Case{"CreateEmptyProjectName",
             "create_board",
             R"({"name":"New","projects":[""]})",
             {get(k_boards, k_board_list), get(k_projects, k_project_list)},
             {sent_get(k_boards), sent_get(k_projects)},
             rpc(-32603, "project '' not found")},
        Case{"CreateUnknownOwner",
             "create_board",
             R"({"name":"New","projects":["PROJ"],"owner":"ghost"})",
             {get(k_boards, k_board_list), get(k_projects, k_project_list),
              fail("GET", user_path("ghost"), 404, "")},
             {sent_get(k_boards), sent_get(k_projects), sent_get(user_path("ghost"))},
             rpc(-32603, "user 'ghost' not found")},
        Case{"CreateOwnerLookupFailureKeepsItsText",
             "create_board",
             R"({"name":"New","projects":["PROJ"],"owner":"kim"})",
             {get(k_boards, k_board_list), get(k_projects, k_project_list),
              fail("GET", user_path("kim"), 401, "token expired")},
             {sent_get(k_boards), sent_get(k_projects), sent_get(user_path("kim"))},
             rpc(-32603, "HTTP 401 from {base}" + user_path("kim") + ": token expired")},
        Case{"CreateForbidden",
             "create_board",
             R"({"name":"New","projects":["PROJ"]})",
             {get(k_boards, k_board_list), get(k_projects, k_project_list), get(k_me, k_me_record),
              fail("POST", k_create, 403, "no")},
             {sent_get(k_boards), sent_get(k_projects), sent_get(k_me),
              sent_post(k_create,
                        R"({"name":"New","owner":{"id":"1-1"},"projects":[{"id":"0-1"}]})")},
             rpc(-32603, update_permission("creating board 'New'"))},
        Case{"CreateProjectsMustBeAList",
             "create_board",
             R"({"name":"New","projects":"PROJ"})",
             {},
             {},
             bad_arguments("failed to deserialize parameters: invalid type: string \"PROJ\", "
                           "expected a sequence")},
        Case{"CreateDryRunWhateverTheArguments",
             "create_board",
             R"({"name":" ","projects":["A","B"],"owner":"kim","dry_run":true})",
             {},
             {},
             ok(R"({"dry_run":true,"applied":false,"tool":"create_board",
                    "args":"board=  projects=A,B owner=kim"})")},
        Case{"DeleteProvenByTheReread",
             "delete_board",
             R"({"board_name":"Team"})",
             {{"GET",
               k_boards,
               {tix_test::Answer::json(200, k_board_list),
                tix_test::Answer::json(200, R"([{"id":"b2","name":"Other"}])")}},
              del("/api/agiles/b1")},
             {sent_get(k_boards), sent_delete("/api/agiles/b1"), sent_get(k_boards)},
             ok(R"({"board":"Team","id":"b1","deleted":true})")},
        Case{"DeleteStillListed",
             "delete_board",
             R"({"board_name":"Team"})",
             {get(k_boards, k_board_list), del("/api/agiles/b1")},
             {sent_get(k_boards), sent_delete("/api/agiles/b1"), sent_get(k_boards)},
             rpc(-32603,
                 "board 'Team' (b1) still exists after the delete; the server accepted the request "
                 "without applying it")},
        Case{"DeleteForbidden",
             "delete_board",
             R"({"board_name":"Team"})",
             {get(k_boards, k_board_list), del("/api/agiles/b1", 403, "no")},
             {sent_get(k_boards), sent_delete("/api/agiles/b1")},
             rpc(-32603, update_permission("deleting board 'Team'"))},
        Case{"DeleteAmbiguous",
             "delete_board",
             R"({"board_name":"Team"})",
             {get(k_boards, k_two_teams)},
             {sent_get(k_boards)},
             rpc(-32603, k_ambiguous)},
        Case{"DeleteIsNotTrimmed",
             "delete_board",
             R"({"board_name":" Team"})",
             {get(k_boards, k_board_list)},
             {sent_get(k_boards)},
             rpc(-32603, "board ' Team' not found")},
        Case{"DeleteDryRun",
             "delete_board",
             R"({"board_name":"Nope","dry_run":true})",
             {},
             {},
             ok(R"({"dry_run":true,"applied":false,"tool":"delete_board","args":"board=Nope"})")}),
    case_name);

// update_board: the board is found and read, every name resolved, then the board POST, the
// column writes in order, and the board read back.
std::vector<Route> planned(std::vector<Route> more = {}) {
  // Gives the answers needed up to the point where the tool knows the board, then those a case
  // adds: user or group lookups and the writes. Called without arguments it provides for no write
  // at all.
  return join(join({get(k_boards, k_board_list)}, board_reads()), more);
}
// A successful case appends sent_board_reads() again for the final read. The board list is
// requested once, as the id found at the start is used throughout. Cases that fail before or
// during the writes omit the second read.
std::vector<Sent> sent_planned(std::vector<Sent> more = {}) {
  return join(join({sent_get(k_boards)}, sent_board_reads()), more);
}
// No fields are requested and the answer is empty, as the result comes from the read at the end.
const std::string k_board_post = "/api/agiles/b1";
// Column limits go to a path of their own, one POST per wip entry, and not into the board POST.
// The id comes from the columns read during planning.
std::string column_post(const std::string& id) {
  return "/api/agiles/b1/columnSettings/columns/" + id;
}
// Reported after the board has been read, since the cases expect it with sent_planned(). Blank
// text, an empty projects list and the two flags set to false count as not given, so together they
// amount to passing the board name alone.
const std::string k_nothing = "nothing to update: pass at least one setting flag";

using BoardUpdateTest = ToolCaseTest;
// The writes are not one transaction. In ColumnWriteForbiddenAfterTheBoardWrite the name X has
// already been posted when c2 is refused, the entry for Open is not tried, and no request follows
// to restore the name.
TEST_P(BoardUpdateTest, Call) {
  run(GetParam());
}

// A wip entry may leave out either side: Doing=:5 gives min null and max 5, Doing=2: gives min 2
// and max null, and Open=: clears the limit with a null wipLimit. Two entries for Doing are sent
// as two writes in the order given. Some settings are inverted or carry a companion: sprints false
// becomes disableSprints true, no_swimlanes posts null, and naming a group in visible_for also
// sets visibleForProjectBased to false. Column names are resolved before the first write, so the
// unknown Review keeps the name X from being posted.
INSTANTIATE_TEST_SUITE_P(
    Update, BoardUpdateTest,
    ::testing::Values(
        // The board is read during planning and again after the writes; the fake answers both.
        Case{"NameAndWipLimits", "update_board",
             R"({"board_name":"Team","name":" Renamed ","wip":["Doing=:5","Open=:","Doing=2:"]})",
             planned({post(k_board_post, ""), post(column_post("c2"), ""),
                      post(column_post("c1"), "")}),
             sent_planned(
                 join({sent_post(k_board_post, R"({"name":"Renamed"})"),
                       sent_post(column_post("c2"), R"({"wipLimit":{"min":null,"max":5}})"),
                       sent_post(column_post("c1"), R"({"wipLimit":null})"),
                       sent_post(column_post("c2"), R"({"wipLimit":{"min":2,"max":null}})")},
                      sent_board_reads())),
             ok(k_board_written)},
        Case{
            "SprintsOffIsASetting", "update_board",
            R"({"board_name":"Team","sprints":false,"explicit_sprints":true,"no_swimlanes":true})",
            planned({post(k_board_post, "")}),
            sent_planned(join(
                {sent_post(
                    k_board_post,
                    R"({"swimlaneSettings":null,"sprintsSettings":{"disableSprints":true,"isExplicit":true}})")},
                sent_board_reads())),
            ok(k_board_written)},
        Case{
            "ColourByProjectAndGroups", "update_board",
            R"({"board_name":"Team","color_coding_project":true,"visible_for":"Devs"})",
            planned({get("/api/groups?fields=id,$type,name,ringId&$top=100&$skip=0",
                         R"([{"id":"g1","$type":"UserGroup","name":"Devs"}])"),
                     post(k_board_post, "")}),
            sent_planned(join(
                {sent_get("/api/groups?fields=id,$type,name,ringId&$top=100&$skip=0"),
                 sent_post(
                     k_board_post,
                     R"({"colorCoding":{"$type":"ProjectBasedColorCoding"},"visibleFor":{"id":"g1"},"visibleForProjectBased":false})")},
                sent_board_reads())),
            ok(k_board_written)},
        Case{
            "OnlyBlankSettingsChangeNothing", "update_board",
            R"({"board_name":"Team","name":"  ","projects":[],"no_swimlanes":false,"color_coding_project":false})",
            planned(), sent_planned(), rpc(-32603, k_nothing)},
        Case{"BoardNameAlone", "update_board", R"({"board_name":"Team"})", planned(),
             sent_planned(), rpc(-32603, k_nothing)},
        Case{"UnknownColumnBeforeAnyWrite", "update_board",
             R"({"board_name":"Team","name":"X","wip":["Review=1:2"]})", planned(), sent_planned(),
             rpc(-32603, "column 'Review' not found on board 'Team'; columns: Open, Doing")},
        Case{"OwnerNotFound", "update_board", R"({"board_name":"Team","owner":"ghost"})",
             planned({fail("GET", user_path("ghost"), 404, "")}),
             sent_planned({sent_get(user_path("ghost"))}), rpc(-32603, "user 'ghost' not found")},
        Case{"ColumnWriteForbiddenAfterTheBoardWrite", "update_board",
             R"({"board_name":"Team","name":"X","wip":["Doing=1:2","Open=:"]})",
             planned({post(k_board_post, ""), fail("POST", column_post("c2"), 403, "no")}),
             sent_planned({sent_post(k_board_post, R"({"name":"X"})"),
                           sent_post(column_post("c2"), R"({"wipLimit":{"min":1,"max":2}})")}),
             rpc(-32603,
                 update_permission("setting the WIP limit of column 'Doing' on board 'Team'"))},
        Case{"BoardWriteForbidden", "update_board", R"({"board_name":"Team","name":"X"})",
             planned({fail("POST", k_board_post, 403, "no")}),
             sent_planned({sent_post(k_board_post, R"({"name":"X"})")}),
             rpc(-32603, update_permission("updating board 'Team'"))},
        Case{"UnknownBoard",
             "update_board",
             R"({"board_name":"Team ","name":"X"})",
             {get(k_boards, k_board_list)},
             {sent_get(k_boards)},
             rpc(-32603, "board 'Team ' not found")}),
    case_name);

// Refusals come in a fixed order, all before any request: the wip entries first, then the
// swimlane pair, then the colour-coding pair.
using BoardUpdateRefusalTest = ToolCaseTest;
// To prove the order, a case breaks two rules at once and expects the earlier refusal:
// WipWithoutEquals also has the swimlane conflict, and BlankSwimlaneFieldStillConflicts also has
// the colour-coding one.
TEST_P(BoardUpdateRefusalTest, Call) {
  run(GetParam());
}

// Entries are checked in the order given, so of Doing=1:2, Doing=2:x and Open the second is
// reported and the third, which lacks its =, is not mentioned. An empty swimlane_field still
// counts as given when set beside no_swimlanes. With dry_run the answer comes before even these
// checks: the malformed entry bad and the unlisted board Nope both pass. Its args line prints the
// board name, but shows owner and wip as true in place of their values.
INSTANTIATE_TEST_SUITE_P(
    Refusals, BoardUpdateRefusalTest,
    ::testing::Values(
        Case{"WipWithoutEquals",
             "update_board",
             R"({"board_name":"Team","wip":["Doing"],"swimlane_field":"","no_swimlanes":true})",
             {},
             {},
             rpc(-32603,
                 "invalid wip value: expected <COLUMN>=<MIN>:<MAX>, got 'Doing' (no '=' "
                 "separator)")},
        Case{"WipWithoutColumn",
             "update_board",
             R"({"board_name":"Team","wip":["=1:2"]})",
             {},
             {},
             rpc(-32603, "invalid wip value: expected a column name before '=' in '=1:2'")},
        Case{"WipWithoutColon",
             "update_board",
             R"({"board_name":"Team","wip":["Doing=5"]})",
             {},
             {},
             rpc(-32603,
                 "invalid wip value: expected <MIN>:<MAX> after '=' in 'Doing=5' (no ':' "
                 "separator)")},
        Case{"WipFirstBadEntryWins",
             "update_board",
             R"({"board_name":"Team","wip":["Doing=1:2","Doing=2:x","Open"]})",
             {},
             {},
             rpc(-32603,
                 "invalid wip value: maximum limit 'x' in 'Doing=2:x' is not a whole number")},
        Case{
            "BlankSwimlaneFieldStillConflicts",
            "update_board",
            R"({"board_name":"Team","swimlane_field":"","no_swimlanes":true,"color_coding_field":"P","color_coding_project":true})",
            {},
            {},
            rpc(-32603, "--swimlane-field and --no-swimlanes are mutually exclusive")},
        Case{"ColourCodingPair",
             "update_board",
             R"({"board_name":"Team","color_coding_field":"Priority","color_coding_project":true})",
             {},
             {},
             rpc(-32603, "--color-coding-field and --color-coding-project are mutually exclusive")},
        Case{"DryRunBeforeAnyCheck",
             "update_board",
             R"({"board_name":"Nope","wip":["bad"],"sprints":false,"owner":"x","dry_run":true})",
             {},
             {},
             ok(R"({"dry_run":true,"applied":false,"tool":"update_board",
                    "args":"board=Nope name=false owner=true projects=false column_field=false wip=true swimlane_field=false sprints=false estimation_field=false color_coding_field=false backlog=false visible_for=false updateable_by=false"})")}),
    case_name);

}  // namespace
