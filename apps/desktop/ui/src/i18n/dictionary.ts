// A group maps keys to texts; `import.field` and `reports.col` nest one level deeper.
export interface Dictionary {
  [group: string]: { [key: string]: string | { [key: string]: string } };
}
