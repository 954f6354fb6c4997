# GCC 12 reports -Warray-bounds, -Wstringop-overflow, -Wstringop-overread and
# -Wrestrict inside wchar.h and char_traits.h for libstdc++'s inlined string
# code: a std::wstring made from a literal, "literal" + std::string, a string
# assigned a literal. They are known false positives (impossible lengths and
# offsets). A pragma region around the system includes would be narrower, but
# GCC 12 keeps no diagnostic pragma inside a precompiled header, and it
# reports more of them there. So the four are turned off for only the
# sources listed, each of which a full build showed them in (with or without
# the precompiled headers); every other source keeps them. Code in a shared
# test header that shows them has a pragma region around it there instead,
# which GCC keeps, as our headers are not precompiled.
# A new source that shows one (the warning's text in wchar.h or char_traits.h,
# "inlined from" a basic_string member) goes in the list.
set(IXO_STRING_FALSE_POSITIVE_OPTIONS
  -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread -Wno-restrict)

set(IXO_STRING_FALSE_POSITIVE_SOURCES
  bench/ixo_json_bench.cc
  bench/ixo_tab_archive_bench.cc
  client/ixo_about_window.cc
  client/ixo_bookmark_export.cc
  client/ixo_control_dispatcher.cc
  client/ixo_coordinator_import.cc
  client/ixo_create_space_panel.cc
  client/ixo_feedback_window.cc
  client/ixo_feedback_window_paint.cc
  client/ixo_group_overview.cc
  client/ixo_kiosk_window_model.cc
  client/ixo_library_spaces.cc
  client/ixo_log_redaction.cc
  client/ixo_multi_selection_menu.cc
  client/ixo_navigation_menus.cc
  client/ixo_onboarding_window_paint.cc
  client/ixo_reader_document.cc
  client/ixo_screenshot_export.cc
  client/ixo_search_tabs_panel.cc
  client/ixo_shell_window_chrome_changes.cc
  client/ixo_shell_window_hosts.cc
  client/ixo_shell_window_sidebar_input.cc
  client/ixo_sidebar_badges.cc
  client/ixo_sidebar_drag_session.cc
  client/ixo_sidebar_layout_tabs.cc
  client/ixo_sidebar_paint.cc
  client/ixo_space_menus.cc
  client/ixo_space_theme_panel.cc
  client/ixo_split_chip.cc
  client/ixo_store.cc
  client/ixo_surface_service.cc
  client/ixo_sync_pin_ops.cc
  client/ixo_tab_group_menu.cc
  client/ixo_updater.cc
  client/ixo_url_rule_rows.cc
  engine/framework/ixo_stand_in_blocking.cc
  engine/framework/ixo_stand_in_devtools_bridge.cc
  engine/framework/ixo_stand_in_framework.cc
  engine/framework/ixo_stand_in_handoffs.cc
  engine/framework/ixo_stand_in_pages.cc
  engine/framework/ixo_stand_in_refusals.cc
  engine/framework/ixo_stand_in_session.cc
  engine/framework/ixo_stand_in_sign_in_watch.cc
  engine/framework/ixo_stand_in_tab_commands.cc
  engine/framework/ixo_stand_in_tab_entries.cc
  engine/framework/ixo_stand_in_tabs.cc
  tests/account/ixo_account_sign_out_steps.cc
  tests/account/ixo_feedback_zip_unittest.cc
  tests/account/ixo_onboarding_sign_in_unittest.cc
  tests/account/ixo_sign_in_flow_unittest.cc
  tests/archive/ixo_tab_archive_record_unittest.cc
  tests/common/ixo_test_util.cc
  tests/control/fuzz/ixo_control_fuzz.cc
  tests/control/ixo_agent_skill_installer_unittest.cc
  tests/control/ixo_credential_service_unittest.cc
  tests/control_dispatch/ixo_agent_identity_unittest.cc
  tests/control_dispatch/ixo_agent_space_manager_unittest.cc
  tests/control_dispatch/ixo_control_dispatcher_unittest.cc
  tests/coordinator/ixo_bookmark_manager_rows_unittest.cc
  tests/coordinator/ixo_client_library_unittest.cc
  tests/coordinator/ixo_coordinator_agent_overlay_unittest.cc
  tests/coordinator/ixo_coordinator_built_in_engine_unittest.cc
  tests/coordinator/ixo_coordinator_commands_unittest.cc
  tests/coordinator/ixo_coordinator_group_overview_unittest.cc
  tests/coordinator/ixo_coordinator_test_util.cc
  tests/coordinator/ixo_coordinator_updater_unittest.cc
  tests/coordinator/ixo_startup_profile_unittest.cc
  tests/coordinator_pages/ixo_coordinator_page_surfaces_unittest.cc
  tests/coordinator_shell/ixo_coordinator_caption_unittest.cc
  tests/coordinator_shell/ixo_coordinator_shell_comfortable_unittest.cc
  tests/coordinator_shell/ixo_coordinator_shell_lifetime_unittest.cc
  tests/coordinator_shell/ixo_coordinator_shell_look_unittest.cc
  tests/coordinator_shell/ixo_coordinator_tab_hover_card_unittest.cc
  tests/coordinator_shell/ixo_coordinator_tab_preview_unittest.cc
  tests/coordinator_sidebar/ixo_coordinator_sidebar_repaint_unittest.cc
  tests/coordinator_sidebar/ixo_coordinator_space_present_unittest.cc
  tests/coordinator_tools/ixo_coordinator_screenshot_unittest.cc
  tests/database/ixo_local_store_pinned_unittest.cc
  tests/database/ixo_local_store_spaces_unittest.cc
  tests/database/ixo_local_store_unittest.cc
  tests/database/ixo_sql_log_file_unittest.cc
  tests/engine/ixo_framework_tables_unittest.cc
  tests/engine/ixo_stand_in_history_unittest.cc
  tests/foundation/ixo_json_reader_unittest.cc
  tests/foundation/ixo_json_value_unittest.cc
  tests/foundation/ixo_json_writer_unittest.cc
  tests/foundation/ixo_logging_unittest.cc
  tests/foundation/ixo_switches_unittest.cc
  tests/foundation/ixo_system_helpers_unittest.cc
  tests/foundation/ixo_text_conversion_unittest.cc
  tests/import/ixo_browser_import_unittest.cc
  tests/library/ixo_library_spaces_editing_unittest.cc
  tests/library/ixo_library_spaces_unittest.cc
  tests/menus/ixo_bookmark_export_unittest.cc
  tests/menus/ixo_bookmark_menu_unittest.cc
  tests/menus/ixo_downloads_popover_unittest.cc
  tests/menus/ixo_extension_icons_unittest.cc
  tests/menus/ixo_extension_shelf_model_unittest.cc
  tests/menus/ixo_extensions_popover_unittest.cc
  tests/menus/ixo_menus_screenshot_unittest.cc
  tests/menus/ixo_sidebar_area_menu_unittest.cc
  tests/menus/ixo_space_menus_unittest.cc
  tests/menus/ixo_tab_menu_unittest.cc
  tests/menus/ixo_tab_recency_unittest.cc
  tests/net/ixo_http_unittest.cc
  tests/net/ixo_update_cache_unittest.cc
  tests/omnibox/ixo_omnibox_text_unittest.cc
  tests/profile_card/ixo_card_render_worker_unittest.cc
  tests/profile_card/ixo_card_textures_unittest.cc
  tests/rows/ixo_tab_rows_unittest.cc
  tests/rules_ui/ixo_url_rule_rows_unittest.cc
  tests/settings_pages/ixo_settings_window_about_unittest.cc
  tests/setup_ui/ixo_setup_ui_functions_unittest.cc
  tests/setup_ui/ixo_setup_ui_paint_unittest.cc
  tests/shell/ixo_agent_overlay_unittest.cc
  tests/shell/ixo_living_downloads_unittest.cc
  tests/shell/ixo_screenshot_annotation_renderer_unittest.cc
  tests/shell/ixo_shell_window_downloads_unittest.cc
  tests/shell_hosts/ixo_folder_choices_unittest.cc
  tests/shell_hosts/ixo_shell_hover_unittest.cc
  tests/shell_hosts/ixo_space_area_menu_unittest.cc
  tests/shell_layout/ixo_shell_layout_unittest.cc
  tests/shell_paint/ixo_shell_paint_unittest.cc
  tests/sidebar/ixo_drop_badge_unittest.cc
  tests/sidebar/ixo_folder_preview_unittest.cc
  tests/sidebar/ixo_folder_preview_window_unittest.cc
  tests/sidebar/ixo_sidebar_badges_unittest.cc
  tests/sidebar/ixo_sidebar_drag_make_way_unittest.cc
  tests/sidebar/ixo_sidebar_layout_unittest.cc
  tests/sidebar/ixo_sidebar_model_unittest.cc
  tests/sidebar/ixo_sidebar_paint_layers_unittest.cc
  tests/sidebar/ixo_sidebar_paint_unittest.cc
  tests/sidebar/ixo_sidebar_view_window_unittest.cc
  tests/space_undo/bench/ixo_space_undo_bench.cc
  tests/space_undo/ixo_space_undo_unittest.cc
  tests/spaces_ui/ixo_space_hover_card_unittest.cc
  tests/spaces_ui/ixo_spaces_strip_paint_unittest.cc
  tests/spaces_ui/ixo_spaces_strip_unittest.cc
  tests/stores/ixo_preferences_data_unittest.cc
  tests/surfaces/ixo_media_card_unittest.cc
  tests/surfaces/ixo_media_card_view_unittest.cc
  tests/sync/ixo_compact_text_unittest.cc
  tests/sync/ixo_sync_bookmark_kind_devices_unittest.cc
  tests/sync/ixo_sync_commit_order_unittest.cc
  tests/sync/ixo_sync_engine_space_convergence_unittest.cc
  tests/sync/ixo_sync_owned_kind_unittest.cc
  tests/sync/ixo_sync_owned_table_text_unittest.cc
  tests/sync/ixo_sync_owned_table_unittest.cc
  tests/sync/ixo_sync_pin_ops_unittest.cc
  tests/telemetry/ixo_first_time_actions_unittest.cc
  tests/telemetry/ixo_telemetry_unittest.cc
  tests/telemetry/ixo_telemetry_upload_unittest.cc
  tests/toolkit/ixo_placement_unittest.cc
  tests/toolkit_menus/ixo_icon_picker_unittest.cc
  tests/toolkit_menus/ixo_themed_menu_unittest.cc
  tests/toolkit_windows/ixo_frame_style_unittest.cc
  tests/toolkit_windows/ixo_hit_rect_unittest.cc
  tests/trust_cert/ixo_cert_trust_unittest.cc
  tests/verbs_rows/ixo_verbs_task_rows_unittest.cc
  tests/verbs_spaces/ixo_verbs_url_rules_unittest.cc
  tests/verbs_tasks/ixo_verb_prompts_unittest.cc
)

# ixo_quiet_string_false_positives(DIR): every target under DIR that compiles a
# listed source compiles it with the options above.
function(ixo_quiet_string_false_positives dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(src IN LISTS sources)
      if(src MATCHES "^\\$<")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${source_dir} NORMALIZE)
      cmake_path(RELATIVE_PATH src BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE rel)
      if(rel IN_LIST IXO_STRING_FALSE_POSITIVE_SOURCES)
        set_property(SOURCE ${src} TARGET_DIRECTORY ${target}
                     APPEND PROPERTY COMPILE_OPTIONS ${IXO_STRING_FALSE_POSITIVE_OPTIONS})
      endif()
    endforeach()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    ixo_quiet_string_false_positives(${sub})
  endforeach()
endfunction()
