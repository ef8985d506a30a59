/*
Language: GN for Ninja
Description: build files of the GN meta-build system (BUILD.gn, *.gni)
Category: build-system
*/

// Written in the style of the highlight.js grammars so that it compiles and
// runs through the same engine as every other language.
module.exports = function gn(hljs) {
  const KEYWORDS = {
    keyword: ['if', 'else'],
    literal: ['true', 'false'],
    built_in: [
      // functions
      'assert', 'config', 'declare_args', 'defined', 'exec_script', 'filter_exclude',
      'filter_include', 'filter_labels_exclude', 'filter_labels_include', 'foreach',
      'forward_variables_from', 'get_label_info', 'get_path_info', 'get_target_outputs',
      'getenv', 'import', 'label_matches', 'not_needed', 'pool', 'print', 'print_stack_trace',
      'process_file_template', 'read_file', 'rebase_path', 'set_default_toolchain',
      'set_defaults', 'split_list', 'string_join', 'string_replace', 'string_split',
      'template', 'tool', 'toolchain', 'write_file',
      // built-in variables
      'current_cpu', 'current_os', 'current_toolchain', 'default_toolchain', 'gn_version',
      'host_cpu', 'host_os', 'invoker', 'python_path', 'root_build_dir', 'root_gen_dir',
      'root_out_dir', 'target_cpu', 'target_gen_dir', 'target_name', 'target_os',
      'target_out_dir'
    ],
    type: [
      // target declarations
      'action', 'action_foreach', 'bundle_data', 'copy', 'create_bundle', 'executable',
      'generated_file', 'group', 'loadable_module', 'rust_library', 'rust_proc_macro',
      'shared_library', 'source_set', 'static_library', 'target'
    ]
  };

  const SUBST = {
    className: 'subst',
    variants: [
      { begin: /\$\{/, end: /\}/ },
      { begin: /\$[a-zA-Z_][a-zA-Z0-9_]*/ },
      { begin: /\$0x[0-9a-fA-F]{2}/ }
    ]
  };

  const STRING = {
    className: 'string',
    begin: '"',
    end: '"',
    illegal: '\\n',
    contains: [ { begin: /\\[\\"$]/, relevance: 0 }, SUBST ]
  };
  SUBST.variants[0].contains = [ STRING ];

  return {
    name: 'GN for Ninja',
    aliases: [ 'gni' ],
    keywords: KEYWORDS,
    contains: [
      hljs.HASH_COMMENT_MODE,
      STRING,
      {
        className: 'number',
        begin: /-?\b\d+\b/,
        relevance: 0
      },
      {
        // name(...) { } target and template invocations
        className: 'title.function',
        begin: /\b[a-zA-Z_][a-zA-Z0-9_]*(?=\s*\()/,
        keywords: KEYWORDS,
        relevance: 0
      },
      {
        // assignments: name = ..., name += ..., name -= ...
        className: 'variable',
        begin: /\b[a-zA-Z_][a-zA-Z0-9_]*(?=\s*[+-]?=[^=])/,
        relevance: 0
      }
    ]
  };
};
