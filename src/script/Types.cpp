#include "script/Types.h"

namespace borvik::script {

QString Signature::text() const
{
    QStringList ps;
    for (const auto &p : params) {
        QString m = p.mode == PMode::Var ? QStringLiteral("var ") : p.mode == PMode::Const ? QStringLiteral("const ")
                  : p.mode == PMode::Out ? QStringLiteral("out ") : QString();
        ps << m + typeName(p.type);
    }
    QString r = QLatin1Char('(') + ps.join(QLatin1String("; ")) + QLatin1Char(')');
    if (result) r += QLatin1String(": ") + typeName(result);
    return r;
}

const MethodDef *ClassDef::findMethod(const QString &n) const
{
    for (const ClassDef *c = this; c; c = c->parent)
        for (const auto &m : c->methods)
            if (m.name.compare(n, Qt::CaseInsensitive) == 0) return &m;
    return nullptr;
}

const PropDef *ClassDef::findProp(const QString &n) const
{
    for (const ClassDef *c = this; c; c = c->parent)
        for (const auto &p : c->props)
            if (p.name.compare(n, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

const PropDef *ClassDef::defaultProp() const
{
    for (const ClassDef *c = this; c; c = c->parent)
        for (const auto &p : c->props)
            if (p.isDefault) return &p;
    return nullptr;
}

bool ClassDef::inheritsFrom(const ClassDef *other) const
{
    for (const ClassDef *c = this; c; c = c->parent)
        if (c == other) return true;
    return false;
}

BuiltinTypes::BuiltinTypes()
{
    auto integer = [&](const char *name, int bits, bool sign, int64_t lo, int64_t hi) {
        Type *t = pool.make(TK::Integer, QString::fromLatin1(name));
        t->bits = bits; t->isSigned = sign; t->lo = lo; t->hi = hi;
        byName.insert(t->name.toUpper(), t);
        return t;
    };
    Integer = integer("Integer", 32, true, INT32_MIN, INT32_MAX);
    byName.insert(QStringLiteral("LONGINT"), Integer);
    Int64 = integer("Int64", 64, true, INT64_MIN, INT64_MAX);
    Cardinal = integer("Cardinal", 32, false, 0, UINT32_MAX);
    byName.insert(QStringLiteral("LONGWORD"), Cardinal);
    byName.insert(QStringLiteral("DWORD"), Cardinal);
    Byte = integer("Byte", 8, true, 0, 255);
    const_cast<Type *>(Byte)->isSigned = false;
    ShortInt = integer("ShortInt", 8, true, -128, 127);
    Word = integer("Word", 16, false, 0, 65535);
    SmallInt = integer("SmallInt", 16, true, -32768, 32767);
    UInt64 = integer("UInt64", 64, false, 0, INT64_MAX);
    byName.insert(QStringLiteral("NATIVEINT"), Int64);
    byName.insert(QStringLiteral("NATIVEUINT"), Int64);
    Type *r = pool.make(TK::Real, QStringLiteral("Double"));
    Real = r;
    for (const char *n : {"REAL", "DOUBLE", "SINGLE", "EXTENDED", "CURRENCY", "COMP"})
        byName.insert(QString::fromLatin1(n), r);
    Type *dt = pool.make(TK::Real, QStringLiteral("TDateTime"));
    TDateTime = dt;
    byName.insert(QStringLiteral("TDATETIME"), dt);
    byName.insert(QStringLiteral("TDATE"), dt);
    byName.insert(QStringLiteral("TTIME"), dt);
    Type *b = pool.make(TK::Boolean, QStringLiteral("Boolean"));
    b->lo = 0; b->hi = 1;
    Boolean = b;
    byName.insert(QStringLiteral("BOOLEAN"), b);
    byName.insert(QStringLiteral("BYTEBOOL"), b);
    byName.insert(QStringLiteral("WORDBOOL"), b);
    byName.insert(QStringLiteral("LONGBOOL"), b);
    Type *c = pool.make(TK::Char, QStringLiteral("Char"));
    c->lo = 0; c->hi = 65535;
    Char = c;
    byName.insert(QStringLiteral("CHAR"), c);
    byName.insert(QStringLiteral("WIDECHAR"), c);
    byName.insert(QStringLiteral("ANSICHAR"), c);
    Type *s = pool.make(TK::String, QStringLiteral("String"));
    String = s;
    for (const char *n : {"STRING", "ANSISTRING", "WIDESTRING", "UNICODESTRING", "SHORTSTRING", "PCHAR", "TBTSTRING"})
        byName.insert(QString::fromLatin1(n), s);
    Type *v = pool.make(TK::Variant, QStringLiteral("Variant"));
    Variant = v;
    byName.insert(QStringLiteral("VARIANT"), v);
    byName.insert(QStringLiteral("OLEVARIANT"), v);
    Void = pool.make(TK::Void, QStringLiteral("untyped"));
    Nil = pool.make(TK::Nil, QStringLiteral("nil"));
    Type *aoc = pool.make(TK::OpenArray, QStringLiteral("array of const"));
    aoc->elem = v;
    aoc->arrayOfConst = true;
    ArrayOfConst = aoc;
}

const BuiltinTypes &builtinTypes()
{
    static const BuiltinTypes b;
    return b;
}

Value defaultValue(const Type *t)
{
    Value v;
    if (!t) return v;
    switch (t->kind) {
    case TK::Integer: case TK::Enum: v.k = VK::Int; v.i = (t->lo > 0 || t->hi < 0) ? t->lo : 0; break;
    case TK::Boolean: v.k = VK::Bool; break;
    case TK::Char: v.k = VK::Char; break;
    case TK::Real: v.k = VK::Real; v.d = 0; break;
    case TK::String: v.k = VK::Str; break;
    case TK::Class: case TK::Nil: v.k = VK::Object; break;
    case TK::Proc: v.k = VK::Method; break;
    case TK::Set: v.k = VK::Set; break;
    case TK::DynArray: case TK::OpenArray: v.k = VK::Array; break;
    case TK::Array: {
        v.k = VK::Array;
        auto a = std::make_shared<ArrayObj>();
        const int64_t n = t->count();
        a->items.reserve(size_t(std::max<int64_t>(n, 0)));
        for (int64_t i = 0; i < n; ++i) a->items.push_back(defaultValue(t->elem));
        v.h = std::move(a);
        break;
    }
    case TK::Record: {
        v.k = VK::Record;
        auto r = std::make_shared<RecordObj>();
        for (const auto &f : t->fields) r->fields.push_back(defaultValue(f.type));
        v.h = std::move(r);
        break;
    }
    default: break;
    }
    return v;
}

Value cloneValue(const Value &v, const Type *t)
{
    if (!t || !v.h) return v;
    if (t->kind == TK::Record && v.k == VK::Record) {
        auto src = static_cast<RecordObj *>(v.h.get());
        auto r = std::make_shared<RecordObj>();
        r->fields.reserve(src->fields.size());
        for (size_t i = 0; i < src->fields.size(); ++i)
            r->fields.push_back(cloneValue(src->fields[i], i < t->fields.size() ? t->fields[i].type : nullptr));
        Value c = v;
        c.h = std::move(r);
        return c;
    }
    if (t->kind == TK::Array && v.k == VK::Array) {
        auto src = static_cast<ArrayObj *>(v.h.get());
        auto a = std::make_shared<ArrayObj>();
        a->items.reserve(src->items.size());
        for (const auto &e : src->items) a->items.push_back(cloneValue(e, t->elem));
        Value c = v;
        c.h = std::move(a);
        return c;
    }
    return v;
}

bool ClassDef::inheritsFrom(const QString &className) const
{
    for (const ClassDef *c = this; c; c = c->parent)
        if (c->name.compare(className, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString typeName(const Type *t)
{
    if (!t) return QStringLiteral("untyped");
    if (!t->name.isEmpty()) return t->name;
    switch (t->kind) {
    case TK::DynArray: return QStringLiteral("array of ") + typeName(t->elem);
    case TK::OpenArray: return t->arrayOfConst ? QStringLiteral("array of const") : QStringLiteral("array of ") + typeName(t->elem);
    case TK::Array: return QStringLiteral("array[%1..%2] of %3").arg(t->lo).arg(t->hi).arg(typeName(t->elem));
    case TK::Set: return QStringLiteral("set of ") + typeName(t->elem);
    case TK::Record: return QStringLiteral("record");
    case TK::Enum: return QStringLiteral("enumeration");
    case TK::Integer: return QStringLiteral("%1..%2").arg(t->lo).arg(t->hi);
    case TK::Proc: return t->sig && t->sig->result ? QStringLiteral("function") : QStringLiteral("procedure");
    default: return QStringLiteral("type");
    }
}

} // namespace borvik::script
