package app.zarnel;

import android.content.ContentProvider;
import android.content.ContentValues;
import android.database.Cursor;
import android.database.MatrixCursor;
import android.net.Uri;
import android.os.ParcelFileDescriptor;
import android.provider.OpenableColumns;
import java.io.File;
import java.io.FileNotFoundException;
import java.io.IOException;

/**
 * Serves files of the app's private data directory, read-only, to the app an
 * intent granted them to (the installer, for the downloaded update package):
 * content://<package>.files/<path under the data directory>. The provider is
 * not exported, so nothing else may read through it.
 */
public final class FilesProvider extends ContentProvider {
    private static final String PACKAGE_MIME = "application/vnd.android.package-archive";

    @Override
    public boolean onCreate() {
        return true;
    }

    @Override
    public ParcelFileDescriptor openFile(Uri uri, String mode) throws FileNotFoundException {
        if (!mode.startsWith("r") || mode.contains("w")) throw new FileNotFoundException(mode);
        return ParcelFileDescriptor.open(file(uri), ParcelFileDescriptor.MODE_READ_ONLY);
    }

    @Override
    public String getType(Uri uri) {
        String path = uri.getPath();
        return path != null && path.endsWith(".apk") ? PACKAGE_MIME : "application/octet-stream";
    }

    // The installer asks for the file's name and size.
    @Override
    public Cursor query(Uri uri, String[] projection, String selection, String[] args,
                        String order) {
        File f;
        try {
            f = file(uri);
        } catch (FileNotFoundException e) {
            return null;
        }
        MatrixCursor row =
            new MatrixCursor(new String[] {OpenableColumns.DISPLAY_NAME, OpenableColumns.SIZE}, 1);
        row.addRow(new Object[] {f.getName(), f.length()});
        return row;
    }

    @Override
    public Uri insert(Uri uri, ContentValues values) {
        throw new UnsupportedOperationException("read-only");
    }

    @Override
    public int update(Uri uri, ContentValues values, String selection, String[] args) {
        throw new UnsupportedOperationException("read-only");
    }

    @Override
    public int delete(Uri uri, String selection, String[] args) {
        throw new UnsupportedOperationException("read-only");
    }

    // Only a file that lies inside the data directory once every ".." and
    // link is resolved.
    private File file(Uri uri) throws FileNotFoundException {
        try {
            File root = getContext().getFilesDir().getCanonicalFile();
            String path = uri.getPath();
            File f = new File(root, path == null ? "" : path).getCanonicalFile();
            if (f.getPath().startsWith(root.getPath() + File.separator) && f.isFile()) return f;
        } catch (IOException e) {
            // as not found
        }
        throw new FileNotFoundException(uri.toString());
    }
}
