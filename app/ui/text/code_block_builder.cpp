#include "ui/text/code_block_builder.h"

namespace kivo {

QString CodeBlockBuilder::languageFromClass(const QString& classAttribute) {
  QString language = classAttribute;
  const qsizetype at = language.indexOf(QLatin1String("language-"));
  if (at >= 0) language.remove(at, 9);
  return language;
}

CodeBlock::Params CodeBlockBuilder::paramsFor(const MarkdownElement& pre) {
  CodeBlock::Params params;
  params.code = pre.textContent();
  if (const MarkdownElement* child = pre.firstChildElement())
    params.language = languageFromClass(child->attributes.value(QStringLiteral("class")));
  return params;
}

QWidget* CodeBlockBuilder::visitElementAfter(const MarkdownElement& pre) const { return new CodeBlock(paramsFor(pre)); }

bool CodeBlockBuilder::update(QWidget* existing, const MarkdownElement& pre) const {
  auto* block = qobject_cast<CodeBlock*>(existing);
  if (!block) return false;
  block->setParams(paramsFor(pre));
  return true;
}

}  // namespace kivo
