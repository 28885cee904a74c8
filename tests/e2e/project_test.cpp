#include <gtest/gtest.h>

#include "tracker_session.hpp"

namespace {

// Three leader shapes (full name and login, login only, none), an archived
// project with a two-line description, and a project without a State field.
fake::Json project_seed() {
    return fake::Json::parse(R"({
      "users": [
        {"id": "1-1", "login": "alice", "fullName": "Alice Archer", "email": "alice@example.com"},
        {"id": "1-2", "login": "solo"}
      ],
      "tokens": {")" + std::string(fake::k_token) +
                             R"(": "alice"},
      "projects": [
        {"id": "0-1", "shortName": "DEMO", "name": "Demo Project", "description": "The product", "leader": "alice",
         "fields": [
           {"name": "Priority", "$type": "EnumProjectCustomField", "values": [{"name": "Major"}]},
           {"name": "State", "$type": "StateProjectCustomField", "values": [
             {"name": "Open", "description": "Not started yet"},
             {"name": "Fixed", "description": "Done", "isResolved": true}
           ]}
         ]},
        {"id": "0-2", "shortName": "OLD", "name": "Old Stuff", "description": "Line one\nLine two",
         "archived": true, "leader": "solo"},
        {"id": "0-3", "shortName": "LAB", "name": "Lab",
         "fields": [{"name": "Priority", "$type": "EnumProjectCustomField", "values": [{"name": "Minor"}]}]}
      ]
    })");
}

const std::string k_projects_request =
    "GET /api/admin/projects?fields=id,shortName,name,description,archived,"
    "leader(id,login,fullName,email,banned)&$top=100&$skip=0";

std::string states_request(const std::string& project_id) {
    return "GET /api/admin/projects/" + project_id +
           "/customFields?fields=field(name),bundle(values(name,description,isResolved))&$top=100&$skip=0";
}

TEST(ProjectList, TableShowsLeadersArchivedFlagsAndDescriptionsUnchanged) {
    TrackerSession session(project_seed());
    expect_change(session,
                  {"table",
                   {"project", "list"},
                   0,
                   "+------------+--------------+----------------------+----------+-------------+-----+\n"
                   "| SHORT NAME | NAME         | LEADER               | ARCHIVED | DESCRIPTION | ID  |\n"
                   "+=================================================================================+\n"
                   "| DEMO       | Demo Project | Alice Archer (alice) |          | The product | 0-1 |\n"
                   "|------------+--------------+----------------------+----------+-------------+-----|\n"
                   "| OLD        | Old Stuff    | solo                 | yes      | Line one    | 0-2 |\n"
                   "|            |              |                      |          | Line two    |     |\n"
                   "|------------+--------------+----------------------+----------+-------------+-----|\n"
                   "| LAB        | Lab          |                      |          |             | 0-3 |\n"
                   "+------------+--------------+----------------------+----------+-------------+-----+\n",
                   "",
                   {k_projects_request}});
}

TEST(ProjectList, NoProjectsGiveTheSentenceOrAnEmptyArray) {
    fake::Json seed = project_seed();
    seed["projects"] = fake::Json::array();
    TrackerSession session(seed);
    const ChangeCase cases[] = {
        {"text", {"project", "list"}, 0, "No projects.\n", "", {k_projects_request}},
        {"json", {"project", "list", "--json"}, 0, "[]\n", "", {k_projects_request}},
    };
    for (const ChangeCase& c : cases) {
        expect_change(session, c);
    }
}

TEST(ProjectShow, PrintsOneProjectAsLinesOrJson) {
    TrackerSession session(project_seed());
    const ChangeCase cases[] = {
        {"leader with both names",
         {"project", "show", "DEMO"},
         0,
         "short name:  DEMO\n"
         "name:        Demo Project\n"
         "id:          0-1\n"
         "archived:    no\n"
         "leader:      Alice Archer (alice)\n"
         "description: The product\n",
         "",
         {k_projects_request}},
        {"archived, login-only leader, two-line description",
         {"project", "show", "OLD"},
         0,
         "short name:  OLD\n"
         "name:        Old Stuff\n"
         "id:          0-2\n"
         "archived:    yes\n"
         "leader:      solo\n"
         "description: Line one\n"
         "Line two\n",
         "",
         {k_projects_request}},
        {"json",
         {"project", "show", "DEMO", "--json"},
         0,
         "{\n"
         "  \"id\": \"0-1\",\n"
         "  \"shortName\": \"DEMO\",\n"
         "  \"name\": \"Demo Project\",\n"
         "  \"description\": \"The product\",\n"
         "  \"archived\": false,\n"
         "  \"leader\": {\n"
         "    \"id\": \"1-1\",\n"
         "    \"login\": \"alice\",\n"
         "    \"fullName\": \"Alice Archer\",\n"
         "    \"email\": \"alice@example.com\",\n"
         "    \"banned\": false\n"
         "  }\n"
         "}\n",
         "",
         {k_projects_request}},
        {"json without leader",
         {"project", "show", "LAB", "--json"},
         0,
         "{\n"
         "  \"id\": \"0-3\",\n"
         "  \"shortName\": \"LAB\",\n"
         "  \"name\": \"Lab\",\n"
         "  \"description\": \"\",\n"
         "  \"archived\": false,\n"
         "  \"leader\": null\n"
         "}\n",
         "",
         {k_projects_request}},
    };
    for (const ChangeCase& c : cases) {
        expect_change(session, c);
    }
}

TEST(ProjectStates, ListsTheStateValuesOfTheProject) {
    TrackerSession session(project_seed());
    const ChangeCase cases[] = {
        {"table",
         {"project", "states", "DEMO"},
         0,
         "+-------+----------+-----------------+\n"
         "| STATE | RESOLVED | DESCRIPTION     |\n"
         "+====================================+\n"
         "| Open  |          | Not started yet |\n"
         "|-------+----------+-----------------|\n"
         "| Fixed | yes      | Done            |\n"
         "+-------+----------+-----------------+\n",
         "",
         {k_projects_request, states_request("0-1")}},
        {"json",
         {"project", "states", "DEMO", "--json"},
         0,
         "[\n"
         "  {\n"
         "    \"name\": \"Open\",\n"
         "    \"description\": \"Not started yet\",\n"
         "    \"isResolved\": false\n"
         "  },\n"
         "  {\n"
         "    \"name\": \"Fixed\",\n"
         "    \"description\": \"Done\",\n"
         "    \"isResolved\": true\n"
         "  }\n"
         "]\n",
         "",
         {k_projects_request, states_request("0-1")}},
        {"no State field",
         {"project", "states", "LAB"},
         0,
         "No State values defined for LAB.\n",
         "",
         {k_projects_request, states_request("0-3")}},
        {"no State field, json",
         {"project", "states", "LAB", "--json"},
         0,
         "[]\n",
         "",
         {k_projects_request, states_request("0-3")}},
    };
    for (const ChangeCase& c : cases) {
        expect_change(session, c);
    }
}

TEST(ProjectCommands, FailuresOfTheProjectLookUp) {
    TrackerSession session(project_seed());
    const ChangeCase cases[] = {
        // Short names are compared exactly: "demo" is not DEMO.
        {"show: the endpoint's message alone",
         {"project", "show", "demo"},
         1,
         "",
         "Error: project 'demo' not found\n",
         {k_projects_request}},
        {"states: under its context",
         {"project", "states", "NOPE"},
         1,
         "",
         "Error: list states for NOPE\n\nCaused by:\n    project 'NOPE' not found\n",
         {k_projects_request}},
    };
    for (const ChangeCase& c : cases) {
        expect_change(session, c);
    }
    session.tracker.script("GET", "/api/admin/projects", {fake::respond(403, "no admin rights")});
    expect_change(session,
                  {"list: request failure under its context",
                   {"project", "list"},
                   1,
                   "",
                   "Error: list projects\n\nCaused by:\n    HTTP 403 from " + session.tracker.base_url() +
                       k_projects_request.substr(4) + ": no admin rights\n",
                   {k_projects_request}});
}

}  // namespace
