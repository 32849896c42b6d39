#pragma once
// Every YouTrack record.

#include <youtrack_client/models/agile.hpp>
#include <youtrack_client/models/article.hpp>
#include <youtrack_client/models/dossier.hpp>
#include <youtrack_client/models/issue.hpp>
#include <youtrack_client/models/links.hpp>
#include <youtrack_client/models/people.hpp>
#include <youtrack_client/models/project.hpp>
#include <youtrack_client/models/projections.hpp>
#include <youtrack_client/models/timeline.hpp>
