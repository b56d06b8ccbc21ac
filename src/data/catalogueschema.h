#pragma once

#include "data/columndescription.h"

#include <QString>
#include <QStringList>
#include <array>

// The twelve columns of law_regulations, in the grid's order, with the grid's
// titles (which the exports write in their first row) and their embedded types.
namespace CatalogueSchema {

struct Column
{
    const char *name;
    const char *title; // UTF-8
    SqlType type;
    quint64 size; // characters of text in the embedded schema; 0 for other types
};

inline constexpr std::array<Column, 12> all = { {
    { "Id", "序号", SqlType::Integer, 0 },
    { "title", "法律、法规、技术标准名称", SqlType::VarChar, 255 },
    { "publish_No", "发文号或标准编号、修订情况", SqlType::VarChar, 255 },
    { "Date_publish", "最新发布日期", SqlType::Date, 0 },
    { "Date_Valid", "最新施行日期", SqlType::Date, 0 },
    { "publisher", "发布部门", SqlType::VarChar, 100 },
    { "Valid", "有效性", SqlType::Bit, 0 },
    { "url", "查看电子文档", SqlType::VarChar, 255 },
    { "date_invalide", "失效日期", SqlType::Date, 0 },
    { "type1", "类型1", SqlType::VarChar, 20 },
    { "type2", "类型2", SqlType::VarChar, 20 },
    { "media", "媒质", SqlType::VarChar, 50 },
} };

// "Id, title, ..., media", for the statements of backups and restores.
QString selectList();
// The column whose grid title is title, or nullptr.
const Column *byTitle(const QString &title);

} // namespace CatalogueSchema
